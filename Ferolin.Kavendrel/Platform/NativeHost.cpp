/*
 * Gives the program one object for its operating system services, with the platform chosen at
 * compile time: one half calls the Win32 API, the other uses POSIX calls or plain refusals. The
 * console steps are separate calls, and the UTF-8 step reopens the C streams on the console, so a
 * console has to be attached or allocated before it. The object keeps no state between calls.
 */
#include "Ferolin.Kavendrel/Platform/NativeHost.h"

#include <QFileInfo>

#include <cstdio>

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace Ferolin::Kavendrel::Platform {
namespace {

class SystemNativeHost final : public INativeHost {
public:
#ifdef _WIN32
    bool IsWindows() const override { return true; }

    QString ProgramFolder() const override
    {
        wchar_t buffer[MAX_PATH * 4];
        // A null module means the program's own executable; the returned length leaves out the
        // terminator, so it can serve as the string length.
        const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
        return QFileInfo(QString::fromWCharArray(buffer, static_cast<int>(n))).absolutePath();
    }

    void* LoadLibraryFile(const QString& path) override
    {
        // The ANSI code page, as the native loader of the renderer expects; a path it cannot
        // express simply fails to load.
        return reinterpret_cast<void*>(LoadLibraryA(path.toLocal8Bit().constData()));
    }

    bool AttachConsole(int processId) override { return ::AttachConsole(static_cast<DWORD>(processId)) != 0; }
    bool AllocConsole() override { return ::AllocConsole() != 0; }
    bool SetConsoleOutputUtf8() override
    {
        // Taken before the streams are reopened, so the answer tells only whether the code page
        // was set.
        const bool ok = SetConsoleOutputCP(CP_UTF8) != 0;
        // The C runtime's streams were bound before the console existed.
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
        return ok;
    }

    bool IsInteractiveInput() const override
    {
        DWORD mode = 0;
        // The call succeeds only on a console handle, so a pipe or file gives false; the mode
        // itself is not used.
        return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
    }

    void WaitForKey() override { _getche(); }
#else
    bool IsWindows() const override { return false; }

    // canonicalPath follows the link, which gives the folder of the real executable and not
    // /proc/self.
    QString ProgramFolder() const override { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(); }

    void* LoadLibraryFile(const QString&) override { return nullptr; }
    bool AttachConsole(int) override { return false; }
    bool AllocConsole() override { return false; }
    bool SetConsoleOutputUtf8() override { return false; }

    bool IsInteractiveInput() const override { return isatty(STDIN_FILENO) == 1; }

    void WaitForKey() override
    {
        // One key, not a whole line: leave canonical mode for the one read, keep the echo.
        termios saved{};
        // Fails when standard input is a pipe or file; then no mode is changed or restored, and
        // the read just takes one byte.
        const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
        if (terminal) {
            termios raw = saved;
            raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
            raw.c_lflag |= ECHO;
            // One byte is enough to end the read, and VTIME 0 sets no time limit on it.
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        }
        char c = 0;
        [[maybe_unused]] const auto n = read(STDIN_FILENO, &c, 1);
        if (terminal)
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
#endif
};

} // namespace

INativeHost& SystemHost()
{
    static SystemNativeHost host;
    return host;
}

} // namespace Ferolin::Kavendrel::Platform
