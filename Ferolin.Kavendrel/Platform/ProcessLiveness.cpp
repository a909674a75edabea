/*
 * Tells whether a process id is in use, by opening the process on Windows and by sending a null
 * signal elsewhere.
 */
#include "Ferolin.Kavendrel/Platform/ProcessLiveness.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif

namespace Ferolin::Kavendrel::Platform {

bool IsProcessRunning(qint64 processId)
{
    if (processId <= 0)
        return false;
#ifdef _WIN32
    // The cast below would cut a larger id down to another process's: 4294967300 would become 4.
    if (processId > qint64(MAXDWORD))
        return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    // A process that has ended can still be opened while someone holds a handle to it, so the exit
    // code decides.
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    if (processId != qint64(pid_t(processId)))
        return false;
    // Signal 0 checks for the process without touching it.
    return ::kill(pid_t(processId), 0) == 0 || errno == EPERM;
#endif
}

} // namespace Ferolin::Kavendrel::Platform
