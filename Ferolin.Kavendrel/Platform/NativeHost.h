#pragma once

#include <QString>

namespace Ferolin::Kavendrel::Platform {

// What the entry point needs of the operating system: the Windows native-library preload,
// the console of the headless mode and its closing key wait. On other systems the Windows
// steps do nothing. Tests hand in their own host to see the order of the steps.
class INativeHost {
public:
    virtual ~INativeHost() = default;

    virtual bool IsWindows() const = 0;
    // The folder of the program's own executable.
    virtual QString ProgramFolder() const = 0;
    // The system loader's handle for the library at path, or nullptr. The library stays
    // loaded for the life of the process.
    virtual void* LoadLibraryFile(const QString& path) = 0;
    // Windows console functions; false elsewhere.
    virtual bool AttachConsole(int processId) = 0;
    virtual bool AllocConsole() = 0;
    virtual bool SetConsoleOutputUtf8() = 0;
    // True when standard input is an interactive terminal or console, not a pipe or file.
    virtual bool IsInteractiveInput() const = 0;
    // Waits for one key press and echoes it.
    virtual void WaitForKey() = 0;
};

// The host of the running system.
INativeHost& SystemHost();

} // namespace Ferolin::Kavendrel::Platform
