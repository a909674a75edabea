/*
 * Turns a request into a QProcess and starts it in one of three ways: run to its end, handed to
 * the caller, or detached. All three share one setup step, which has to come before the start
 * because QProcess reads its settings then. A coroutine lets the owner of a handed-over process
 * await its start without blocking the thread.
 */
#include "Ferolin.Kavendrel/Platform/ProcessRunner.h"

#include "Ferolin.Kavendrel/Platform/WindowsCommandLine.h"

#include <QCoroSignal>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace Ferolin::Kavendrel::Platform {

namespace {

int waitMilliseconds(std::chrono::milliseconds timeout)
{
    // QProcess takes an int, with -1 for no limit. A longer limit is capped at 2147483647 ms,
    // about 24.8 days, so that it cannot wrap to a negative number.
    if (timeout.count() < 0)
        return -1;
    return static_cast<int>(std::min<qint64>(timeout.count(), std::numeric_limits<int>::max()));
}

} // namespace

void ProcessRunner::Prepare(QProcess& process, const ProcessRequest& request)
{
    process.setProgram(request.Program);
#ifdef Q_OS_WIN
    // The presence of a command line decides, not its text: even an empty one replaces Arguments.
    if (request.CommandLine)
        process.setNativeArguments(*request.CommandLine);
    else
        process.setArguments(request.Arguments);
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->flags |= 0x08000000; // CREATE_NO_WINDOW
    });
#else
    process.setArguments(request.CommandLine ? WindowsCommandLine::Split(*request.CommandLine) : request.Arguments);
#endif
    if (!request.WorkingFolder.isEmpty())
        process.setWorkingDirectory(request.WorkingFolder);
    if (!request.Environment.isEmpty()) {
        // Setting an environment replaces the inherited one, so the system's variables are copied
        // first; a requested variable overwrites one of the same name.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = request.Environment.cbegin(); it != request.Environment.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
    }
    if (request.ForwardInput)
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
}

ProcessResult ProcessRunner::Run(const ProcessRequest& request)
{
    ProcessResult result;
    QProcess process;
    Prepare(process, request);
    process.setProcessChannelMode(QProcess::SeparateChannels);

    process.start();
    if (!process.waitForStarted(-1)) {
        // Here Error holds the reason for the failed start; after a successful start it holds the
        // child's standard error.
        result.Error = process.errorString();
        return result;
    }
    result.Started = true;

    // Waiting reads both pipes as they fill, so a child writing much to either never blocks.
    if (!process.waitForFinished(waitMilliseconds(request.Timeout)) && process.state() != QProcess::NotRunning) {
        // The state test matters because waitForFinished also returns false for a child that has
        // already ended.
        result.TimedOut = true;
        process.kill();
        process.waitForFinished(-1);
    }
    result.Output = QString::fromUtf8(process.readAllStandardOutput());
    result.Error = QString::fromUtf8(process.readAllStandardError());
    // A child that was killed at the limit or crashed keeps the ExitCode of -1.
    if (!result.TimedOut && process.exitStatus() == QProcess::NormalExit)
        result.ExitCode = process.exitCode();
    return result;
}

std::unique_ptr<QProcess> ProcessRunner::Start(const ProcessRequest& request)
{
    auto process = std::make_unique<QProcess>();
    Prepare(*process, request);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    return process;
}

QCoro::Task<bool> ProcessRunner::WaitForStartedAsync(QProcess* process, int timeoutMs)
{
    // The process may be deleted while this coroutine is suspended; the guard then turns null.
    QPointer<QProcess> guard(process);
    // A process past Starting has already sent its signals, so waiting for them would use up the
    // whole limit.
    if (!guard || guard->state() != QProcess::Starting)
        co_return guard && guard->state() == QProcess::Running;
    // QCoro's own wait hears only of a success: a program that cannot be run would keep it
    // waiting for the whole time limit. Either outcome ends this wait at the next turn.
    QTimer settled;
    // One timer serves both purposes: a signal restarts it with 0 ms, which replaces the time
    // limit.
    settled.setSingleShot(true);
    QObject::connect(process, &QProcess::started, &settled, [&settled] { settled.start(0); });
    QObject::connect(process, &QProcess::errorOccurred, &settled, [&settled](QProcess::ProcessError) { settled.start(0); });
    QObject::connect(process, &QObject::destroyed, &settled, [&settled] { settled.start(0); });
    settled.start(timeoutMs);
    co_await qCoro(&settled, &QTimer::timeout);
    // The state decides, not what woke the timer: a process still Starting at the limit gives
    // false.
    co_return guard && guard->state() == QProcess::Running;
}

bool ProcessRunner::StartDetached(const ProcessRequest& request)
{
    QProcess process;
    Prepare(process, request);
    return process.startDetached();
}

} // namespace Ferolin::Kavendrel::Platform
