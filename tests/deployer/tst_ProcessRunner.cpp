/*
 * Runs a small helper program as a child process and checks what comes back. The helper's first
 * argument picks its behaviour, such as printing its arguments, its folder or a variable, exiting
 * with a code, or hanging. Run waits for the end and returns a ProcessResult, while Start hands
 * the caller a QProcess to await and end; of StartDetached only the refusal of a missing program
 * is checked. The tests take a request from fake() or an empty one and set just the fields they
 * are about.
 */
#include "Ferolin.Kavendrel/Platform/ProcessRunner.h"
#include "Ferolin.Kavendrel/Utils/TaskWait.h"
#include "tests/support/TestFiles.h"
#include "tests/support/fakeprocess/FakeProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

using namespace Ferolin::Kavendrel::Platform;
using KavendrelTest::FakeProcessExecutable;

namespace {

// The remaining fields keep their defaults, so by itself the request has no folder, variables or
// time limit set by the test.
ProcessRequest fake(const QStringList& arguments)
{
    ProcessRequest request;
    request.Program = FakeProcessExecutable();
    request.Arguments = arguments;
    return request;
}

// Dropping empty parts removes the piece after the last line end, but it would also hide an empty
// line in the middle of the output.
QStringList lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

} // namespace

class TestProcessRunner : public QObject {
    Q_OBJECT

private slots:
    // Each argument arrives whole: no shell splits, expands or runs anything.
    void argumentsArriveAsGiven()
    {
        const QStringList arguments {"two words", "", "$HOME", "a;reboot", "\"quoted\"", "back\\slash"};
        const ProcessResult result = ProcessRunner::Run(fake(QStringList {"args"} + arguments));
        QVERIFY(result.Succeeded());
        // The helper prints one argument a line, so the empty second argument must show as an
        // empty line. The raw text is compared for that reason; lines() would drop it.
        QCOMPARE(result.Output, arguments.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }

    // Elsewhere than on Windows an operator's command line is split by the Windows rules.
    void commandLineIsSplitLikeWindows()
    {
        ProcessRequest request = fake({});
        // The argument list is empty and the helper's mode word comes first in the line. The
        // quotes go, the backslashes before letters stay, and the path arrives as one argument
        // with its blanks.
        request.CommandLine = QStringLiteral("args \"C:\\First Last\\a b.txt\" plain");
        QCOMPARE(lines(ProcessRunner::Run(request).Output), (QStringList {"C:\\First Last\\a b.txt", "plain"}));
    }

    void workingFolderAndEnvironment()
    {
        QTemporaryDir folder;
        ProcessRequest where = fake({"cwd"});
        where.WorkingFolder = folder.path();
        // The expected path is made canonical because a temporary folder may be reached through a
        // symbolic link, and the child reports the resolved one.
        QCOMPARE(lines(ProcessRunner::Run(where).Output), QStringList {QDir(folder.path()).canonicalPath()});

        ProcessRequest variable = fake({"env", "KAVENDREL_TEST_VALUE"});
        // This run shows that the caller does not have the variable, so the value seen in the next
        // run can come only from the request.
        QCOMPARE(lines(ProcessRunner::Run(variable).Output), QStringList {"<unset>"});
        variable.Environment.insert(QStringLiteral("KAVENDREL_TEST_VALUE"), QStringLiteral("for the child"));
        QCOMPARE(lines(ProcessRunner::Run(variable).Output), QStringList {"for the child"});
        // The caller's own environment reaches the child too.
        ProcessRequest inherited = fake({"env", "HOME"});
        // The entry makes the request's environment non-empty. HOME must still arrive, so entries
        // add to the inherited variables and do not replace them.
        inherited.Environment.insert(QStringLiteral("KAVENDREL_TEST_VALUE"), QStringLiteral("x"));
        QCOMPARE(lines(ProcessRunner::Run(inherited).Output), QStringList {qEnvironmentVariable("HOME")});
    }

    void streamsAndExitCode()
    {
        const ProcessResult both = ProcessRunner::Run(fake({"streams", "out text", "err text"}));
        QCOMPARE(both.Output, QStringLiteral("out text"));
        QCOMPARE(both.Error, QStringLiteral("err text"));
        // Text on the error stream alone does not make a run a failure.
        QVERIFY(both.Succeeded());

        const ProcessResult failed = ProcessRunner::Run(fake({"exit", "3"}));
        // Started and Succeeded are separate: a program that ran and returned 3 did start.
        QVERIFY(failed.Started);
        QCOMPARE(failed.ExitCode, 3);
        QVERIFY(!failed.Succeeded());
    }

    void timeLimitEndsTheChild()
    {
        ProcessRequest request = fake({"hang"});
        request.Timeout = std::chrono::milliseconds(200);
        const ProcessResult result = ProcessRunner::Run(request);
        QVERIFY(result.Started);
        QVERIFY(result.TimedOut);
        // A child ended by the limit has no exit code of its own, and -1 takes its place. TimedOut
        // tells this case from a program that did not start.
        QCOMPARE(result.ExitCode, -1);
        QVERIFY(!result.Succeeded());
    }

    void programThatCannotStart()
    {
        QTemporaryDir folder;
        ProcessRequest request;
        request.Program = folder.filePath(QStringLiteral("no-such-program"));
        // A failed start comes back as a result with an error text, not as an exception.
        // StartDetached has just its return value to say so.
        const ProcessResult result = ProcessRunner::Run(request);
        QVERIFY(!result.Started);
        QVERIFY(!result.Error.isEmpty());
        QVERIFY(!result.Succeeded());
        QVERIFY(!ProcessRunner::StartDetached(request));
    }

    // The deployment runs on a worker while the headset poll runs on the window's thread.
    void runsOnSeveralThreadsAtOnce()
    {
        // The four runs are begun before the first result is read, so they can overlap. Each
        // echoes its own number, which would expose output that went to the wrong run.
        QList<QFuture<ProcessResult>> runs;
        for (int i = 0; i < 4; ++i)
            runs.append(QtConcurrent::run([i] { return ProcessRunner::Run(fake({"args", QString::number(i)})); }));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(runs[i].result().Output, QString::number(i) + QLatin1Char('\n'));
    }

    // A server keeps running in its own folder until its owner ends it.
    void startsALongRunningChild()
    {
        QTemporaryDir folder;
        ProcessRequest request = fake({"hang"});
        request.WorkingFolder = folder.path();
        std::unique_ptr<QProcess> child = ProcessRunner::Start(request);
        QVERIFY(child->waitForStarted(30'000));
        QCOMPARE(child->workingDirectory(), folder.path());
        QCOMPARE(child->state(), QProcess::Running);
        // The child hangs until it is killed. Waiting afterwards lets it end before the QProcess
        // and the temporary folder are destroyed.
        child->kill();
        QVERIFY(child->waitForFinished(30'000));

        ProcessRequest missing;
        missing.Program = folder.filePath(QStringLiteral("no-such-server"));
        // Start returns an object for a missing program too; the failure shows only when the start
        // is awaited.
        QVERIFY(!ProcessRunner::Start(missing)->waitForStarted(30'000));
    }

    // Awaiting the start ends at once with either outcome, never only at the time limit:
    // a program that cannot be run is known as soon as the system says so.
    void awaitingTheStartEndsWithEitherOutcome_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("started");
        QTest::newRow("a server") << FakeProcessExecutable() << true;
        QTest::newRow("no such program") << QStringLiteral("no-such-server") << false;
        // This file exists and may be executed, but its first line names an interpreter that does
        // not exist, so the system refuses it in another way than a missing file.
        QTest::newRow("a missing interpreter") << QStringLiteral("bad-script") << false;
    }

    void awaitingTheStartEndsWithEitherOutcome()
    {
        QFETCH(QString, program);
        QFETCH(bool, started);
        QTemporaryDir folder;
        const QString script = folder.filePath(QStringLiteral("bad-script"));
        QVERIFY(KavendrelTest::WriteFile(script, "#!/no/such/interpreter\n"));
        QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner));
        ProcessRequest request = fake({"hang"});
        // The first row keeps the helper. The other names are looked up in the temporary folder,
        // which holds "bad-script" and no "no-such-server".
        if (program != FakeProcessExecutable())
            request.Program = folder.filePath(program);
        // The limit is far longer than a start takes, so an elapsed time below it shows that the
        // outcome ended the wait and not the clock.
        constexpr int limitMs = 120'000;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QProcess> child = ProcessRunner::Start(request);
        QCOMPARE(Ferolin::Kavendrel::Utils::WaitFor(ProcessRunner::WaitForStartedAsync(child.get(), limitMs)), started);
        QVERIFY(clock.elapsed() < limitMs);
        QCOMPARE(child->state() == QProcess::Running, started);
        // After a failed start both calls have nothing to do and the wait returns false, so its
        // result is not checked.
        child->kill();
        child->waitForFinished(30'000);
    }
};

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "tst_ProcessRunner.moc"
