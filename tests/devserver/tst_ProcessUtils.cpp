/*
 * Checks which processes a kill by name and folder reaches, first with real child processes and
 * then with an in-memory table. The real test copies the system's sleep program to several paths,
 * starts the copies and looks at which still run after the call. The table test feeds rows through
 * IProcessTable and reads back the ids handed to SafeKill, which also covers another user's
 * process. Both compare the returned count with what was stopped.
 */
#include "Ferolin.Kavendrel/Utils/ProcessUtils.h"
#include "Ferolin.Kavendrel/Utils/TaskWait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

#include <csignal>

using Ferolin::Kavendrel::Platform::IProcessTable;
using Ferolin::Kavendrel::Platform::ProcessEntry;
using Ferolin::Kavendrel::Utils::ProcessUtils;
using Ferolin::Kavendrel::Utils::WaitFor;

namespace {

// SafeKill only records the id and leaves the row listed, so a second call on the same table sees
// the same processes again.
class FakeProcessTable final : public IProcessTable {
public:
    QList<ProcessEntry> processes;
    bool failListing = false;
    QList<qint64> killed;

    QList<ProcessEntry> List() const override
    {
        if (failListing)
            throw std::runtime_error("no table");
        return processes;
    }
    void SafeKill(const ProcessEntry& process, int politeMs, int forceMs) override
    {
        // A failed comparison leaves the function before the append, so wrong waiting times also
        // show up as a missing id.
        QCOMPARE(politeMs, ProcessUtils::PoliteWaitMs);
        QCOMPARE(forceMs, ProcessUtils::ForceWaitMs);
        killed.append(process.Id);
    }
};

// A fake server: a copy of sleep under the given path, started to wait for ten minutes.
struct FakeServer {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();

    bool Start(const QString& path)
    {
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        // QFile::copy neither creates folders nor overwrites a file: the folder must exist first,
        // and a path can serve one server only.
        QDir().mkpath(QFileInfo(path).path());
        if (sleep.isEmpty() || !QFile::copy(sleep, path)
            || !QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser))
            return false;
        process->start(path, {QStringLiteral("600")});
        return process->waitForStarted(30000);
    }
    bool Running() const { return process->state() == QProcess::Running; }
    // The event loop may have seen the end already, and then waitForFinished says false.
    bool Ended() const { return !Running() || process->waitForFinished(30000); }
    ~FakeServer()
    {
        if (Running()) {
            process->kill();
            process->waitForFinished(30000);
        }
    }
};

} // namespace

class TestProcessUtils : public QObject {
    Q_OBJECT

private slots:
    // Real processes: only the same-named one inside the folder is stopped; a same-named
    // server elsewhere, one in a sibling folder with a longer name and one of another name
    // inside keep running. The folder may be reached through a symbolic link.
    void stopsOnlyTheServerInsideTheFolder()
    {
        // Declared before the servers so that it is destroyed after them: the copies are stopped
        // before their files are removed.
        QTemporaryDir root;
        const QString dev = root.path() + QStringLiteral("/quick/dev");
        FakeServer inside, outside, sibling, otherName, throughLink;
        QVERIFY(inside.Start(dev + QStringLiteral("/redis-server/redis-server")));
        QVERIFY(outside.Start(root.path() + QStringLiteral("/elsewhere/redis-server/redis-server")));
        QVERIFY(sibling.Start(root.path() + QStringLiteral("/quick/dev2/redis-server/redis-server")));
        QVERIFY(otherName.Start(dev + QStringLiteral("/redis-server/redis-server-old")));

        QCOMPARE(ProcessUtils::KillProcessesByName(QStringLiteral("redis-server"), dev), 1);
        QVERIFY(inside.Ended());
        // An end by signal is reported as CrashExit; a sleep that ran out would give NormalExit.
        QCOMPARE(inside.process->exitStatus(), QProcess::CrashExit);
        QVERIFY(outside.Running());
        QVERIFY(sibling.Running());
        QVERIFY(otherName.Running());

        // Started only after the first kill, which would have matched it too and returned 2.
        QVERIFY(throughLink.Start(dev + QStringLiteral("/Ferolin.ControlServer/redis-server")));
        // link points at quick, so link/dev and quick/dev are one folder. The server was started
        // under quick/dev and is found only if the link is resolved.
        QVERIFY(QFile::link(root.path() + QStringLiteral("/quick"), root.path() + QStringLiteral("/link")));
        QCOMPARE(WaitFor(ProcessUtils::KillProcessesByNameAsync(QStringLiteral("redis-server"),
                     root.path() + QStringLiteral("/link/dev"))),
            1);
        QVERIFY(throughLink.Ended());
        QVERIFY(outside.Running());
        QVERIFY(otherName.Running());
    }

    void picksByOwnerNameAndFolder()
    {
        const QString dev = QStringLiteral("/p/quick/dev");
        FakeProcessTable table;
        // Only 1 and 7 pass all three tests. Row 4 begins with the text "/p/quick/dev" but lies in
        // dev2, so a bare prefix comparison would wrongly take it.
        table.processes = {
            {1, dev + QStringLiteral("/redis-server/redis-server"), true},
            {2, dev + QStringLiteral("/redis-server/redis-server"), false}, // another user's
            {3, QStringLiteral("/usr/bin/redis-server"), true},
            {4, QStringLiteral("/p/quick/dev2/redis-server/redis-server"), true},
            {5, dev + QStringLiteral("/redis-server/redis-server-old"), true},
            {7, dev + QStringLiteral("/Ferolin.ControlServer/redis-server"), true},
        };
        QCOMPARE(ProcessUtils::KillProcessesByName(QStringLiteral("redis-server"), dev, table), 2);
        QCOMPARE(table.killed, (QList<qint64>{1, 7}));

        table.killed.clear();
        table.failListing = true;
        // The exception from List must not reach the caller: a table that cannot be read counts as
        // nothing killed.
        QCOMPARE(ProcessUtils::KillProcessesByName(QStringLiteral("redis-server"), dev, table), 0);
        QVERIFY(table.killed.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProcessUtils)
#include "tst_ProcessUtils.moc"
