// The one writer of the program's own files: whole replacement, failures that keep the
// old file, and the cleanup of copies that killed writers left behind.

#include "Ferolin.Kavendrel/Utils/AtomicFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"

#include <QtConcurrent>
#include <QtTest>

#include <optional>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using Ferolin::Kavendrel::Utils::AtomicFile;

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

#ifdef Q_OS_UNIX
// The id of a process that has ended and been reaped. The child only calls async-signal-
// safe functions, as a child of a process with threads must.
qint64 endedProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A process that runs until Stop: the owner of a copy that is being written right now.
class RunningProcess {
public:
    RunningProcess()
    {
        if (pipe(m_pipe) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(m_pipe[1]);
            char c;
            while (::read(m_pipe[0], &c, 1) < 0) {
            }
            _exit(0);
        }
        ::close(m_pipe[0]);
    }
    ~RunningProcess() { Stop(); }
    qint64 Id() const { return m_pid; }
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::close(m_pipe[1]);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    int m_pipe[2] {-1, -1};
    pid_t m_pid = -1;
};
#endif

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;

private slots:
    void init()
    {
        m_folder = m_dir.filePath(QString::number(QRandomGenerator::global()->generate()));
        QVERIFY(QDir().mkpath(m_folder));
    }

    void writesAndReplacesTheWholeFile()
    {
        const QString path = m_folder + QStringLiteral("/a.bin");
        AtomicFile::Write(path, QByteArray(5000, 'x'));
        QCOMPARE(KavendrelTest::ReadFile(path), QByteArray(5000, 'x'));
        const QByteArray shorter("\0\r\n\xff", 4);
        AtomicFile::Write(path, shorter);
        QCOMPARE(KavendrelTest::ReadFile(path), shorter);
        AtomicFile::Write(path, QByteArray());
        QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(entries(m_folder), QStringList{"a.bin"});
    }

    // Each failure reports its reason, leaves the previous target as it was and leaves no
    // copy behind.
    void failureKeepsThePreviousFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QString>("reason");
        QTest::newRow("size limit") << "a.json" << true << "File too large";
        QTest::newRow("folder missing") << "missing/a.json" << false << "No such file or directory";
        QTest::newRow("a folder in the way") << "folder" << false << "Is a directory";
        QTest::newRow("temporary form")
            << AtomicFile::TemporaryName("a.json", 1, 1) << false
            << "The name has the form of the program's temporary copies.";
    }
    void failureKeepsThePreviousFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, limited);
        QFETCH(QString, reason);
        QVERIFY(QDir(m_folder).mkdir(QStringLiteral("folder")));
        QVERIFY(KavendrelTest::WriteFile(m_folder + QStringLiteral("/a.json"), "old"));
        const QStringList before = entries(m_folder);

        QString error;
        bool written = true;
        {
            std::optional<KavendrelTest::FileSizeLimit> limit;
            if (limited && !limit.emplace(4096).IsActive())
                QSKIP("The system sets no file-size limit.");
            written = AtomicFile::TryWrite(m_folder + QLatin1Char('/') + name, QByteArray(10000, 'n'), &error);
        }
        QVERIFY(!written);
        QCOMPARE(error, reason);
        QCOMPARE(entries(m_folder), before);
        QCOMPARE(KavendrelTest::ReadFile(m_folder + QStringLiteral("/a.json")), QByteArray("old"));
        QVERIFY(QFileInfo(m_folder + QStringLiteral("/folder")).isDir());
    }

    void writeThrowsWithThePathAndTheReason()
    {
        const QString path = m_folder + QStringLiteral("/missing/a.json");
        try {
            AtomicFile::Write(path, "x");
            QFAIL("the write should fail");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromStdString(e.what()),
                QStringLiteral("Cannot write '%1': No such file or directory").arg(QDir::toNativeSeparators(path)));
        }
    }

    // Copies whose writer has ended go at the next write into their folder; a copy whose
    // writer still runs, one from another machine and files that only look alike stay.
    void staleCopiesGoLiveOnesStay()
    {
#ifndef Q_OS_UNIX
        QSKIP("The test makes its processes with fork.");
#else
        RunningProcess writer;
        QVERIFY(writer.Id() > 0);
        const QString ended = AtomicFile::TemporaryName("setting.json", endedProcessId(), 3);
        const QString earlierSelf = AtomicFile::TemporaryName("b.png", QCoreApplication::applicationPid(), 424242);
        const QString live = AtomicFile::TemporaryName("setting.json", writer.Id(), 1);
        const QString otherMachine = QStringLiteral("setting.json.~kv.other-machine.%1.1.tmp").arg(endedProcessId());
        const QStringList alike = {QStringLiteral("setting.json.tmp"), QStringLiteral("setting.json.~kv.tmp"),
            AtomicFile::TemporaryName("x", endedProcessId(), 1).replace(QStringLiteral(".tmp"), QStringLiteral(".bak")),
            QStringLiteral(".~kv.host.1.1.tmp")};
        for (const QString& name : QStringList {ended, earlierSelf, live, otherMachine} + alike)
            QVERIFY(KavendrelTest::WriteFile(m_folder + QLatin1Char('/') + name, "torn"));
        // A stale copy in another folder is not this write's business.
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(KavendrelTest::WriteFile(elsewhere + QLatin1Char('/') + ended, "torn"));

        AtomicFile::Write(m_folder + QStringLiteral("/setting.json"), "{}");
        QStringList expected = QStringList {"setting.json", live, otherMachine} + alike;
        expected.sort();
        QCOMPARE(entries(m_folder), expected);
        QCOMPARE(entries(elsewhere), QStringList{ended});

        // Once its writer has ended, the live copy is stale too.
        writer.Stop();
        AtomicFile::Write(m_folder + QStringLiteral("/other.json"), "{}");
        expected.removeOne(live);
        expected << QStringLiteral("other.json");
        expected.sort();
        QCOMPARE(entries(m_folder), expected);
#endif
    }

    // Threads of one process writing into one folder never take each other's copies for
    // stale ones.
    void concurrentWritersInOneFolder()
    {
        const QList<int> writers {0, 1, 2, 3};
        const QList<int> failures = QtConcurrent::blockingMapped(writers, [this](int writer) {
            int failed = 0;
            for (int round = 0; round < 40; ++round) {
                const QString path = m_folder + QStringLiteral("/w%1.json").arg(writer);
                if (!AtomicFile::TryWrite(path, QByteArray::number(round)))
                    ++failed;
            }
            return failed;
        });
        QCOMPARE(failures, (QList<int> {0, 0, 0, 0}));
        QCOMPARE(entries(m_folder), (QStringList {"w0.json", "w1.json", "w2.json", "w3.json"}));
        QCOMPARE(KavendrelTest::ReadFile(m_folder + QStringLiteral("/w3.json")), QByteArray("39"));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
