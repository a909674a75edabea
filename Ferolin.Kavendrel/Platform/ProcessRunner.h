#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class QProcess;

namespace Ferolin::Kavendrel::Platform {

// One child process: what to run, with which arguments, where, and for how long.
struct ProcessRequest {
    QString Program;
    // Each entry is one argument of the child; no shell ever parses them.
    QStringList Arguments;
    // A command line as an operator wrote it, used instead of Arguments: handed over as it
    // stands on Windows, split by the Windows rules elsewhere.
    std::optional<QString> CommandLine;
    // The child's working folder; empty: the caller's.
    QString WorkingFolder;
    // Variables set for the child on top of the caller's environment.
    QHash<QString, QString> Environment;
    // How long Run waits for the child before it ends it; below zero: no limit.
    std::chrono::milliseconds Timeout { -1 };
    // The child reads the caller's standard input; otherwise it has none.
    bool ForwardInput = false;
};

// What one run of a child gave: everything it wrote to standard output and to standard
// error, and how it ended. Callers that only read the texts may ignore the rest.
struct ProcessResult {
    QString Output;
    QString Error;
    bool Started = false;  // false: the program could not be run; Error holds the reason
    bool TimedOut = false; // the run outlived its time limit and was ended
    int ExitCode = -1;     // meaningful only when the child ran and exited normally

    // The child ran, ended by itself and reported success.
    bool Succeeded() const { return Started && !TimedOut && ExitCode == 0; }
};

// Every child process of the program starts here, so the rules hold for all of them: an
// argument list, never a shell on the host; no console window on Windows; a time limit
// for the children the program waits for.
class ProcessRunner {
public:
    // Runs the child to its end on the calling thread, which may be any thread. Both
    // streams are read as they fill, so a child that writes much never stalls; at the
    // time limit the child is killed and TimedOut is set. Never throws.
    static ProcessResult Run(const ProcessRequest& request);

    // Starts a child that keeps running (a server) and hands it over: it belongs to the
    // calling thread, which ends it. Its output is discarded, since nobody reads it and a
    // full pipe would stall it. The time limit does not apply. Check waitForStarted, or
    // await WaitForStartedAsync.
    static std::unique_ptr<QProcess> Start(const ProcessRequest& request);

    // Resumes once the started process runs (true) or has failed to start, has ended or
    // is gone (false), or after timeoutMs (false), without blocking the calling thread.
    static QCoro::Task<bool> WaitForStartedAsync(QProcess* process, int timeoutMs);

    // Starts a child that outlives the program and is never waited for; false when it
    // could not be started.
    static bool StartDetached(const ProcessRequest& request);

    // Sets a process up as the three above do: program, arguments or command line,
    // working folder, environment and, on Windows, no console window.
    static void Prepare(QProcess& process, const ProcessRequest& request);
};

} // namespace Ferolin::Kavendrel::Platform
