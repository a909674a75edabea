#pragma once

#include "Ferolin.Kavendrel/Platform/ProcessTable.h"

#include <QCoroTask>
#include <QString>

namespace Ferolin::Kavendrel::Utils {

// Stops the development server's processes by name, for the reset: also those an earlier
// run of the program left behind. Only processes of the current user whose executable
// lies inside the given folder are stopped, so another program's server of the same name
// is never touched.
class ProcessUtils {
public:
    static constexpr int PoliteWaitMs = 1000;
    static constexpr int ForceWaitMs = 2000;

    // Stops, one after the other with SafeKillProcess, every process of the current user
    // whose process name (the executable's file name, without ".exe" on Windows) is name
    // and whose executable lies below folder. Gives how many were asked to stop. Any
    // failure, also of the lookup, is ignored and ends the operation. Blocks for up to
    // three seconds per process: call it off the user-interface thread, or use the Async form.
    static int KillProcessesByName(const QString& name, const QString& folder,
        Platform::IProcessTable& table = Platform::SystemProcessTable());

    // The same on a worker thread, with the system's process table.
    static QCoro::Task<int> KillProcessesByNameAsync(QString name, QString folder);

    // Asks the process to close, waits up to PoliteWaitMs, then kills it with its child
    // processes and waits up to ForceWaitMs. Never fails.
    static void SafeKillProcess(const Platform::ProcessEntry& process,
        Platform::IProcessTable& table = Platform::SystemProcessTable());

    // Whether path lies below folder (folder itself excluded), compared as the system
    // compares paths, after symbolic links of an existing folder are resolved.
    static bool IsInsideFolder(const QString& path, const QString& folder);
};

} // namespace Ferolin::Kavendrel::Utils
