#pragma once

#include <QString>
#include <QStringList>

namespace Ferolin::Kavendrel::Platform {

// What the local development server looks like on this system. Its two servers lie in
// the same folders of the installation everywhere; only their file names and the file
// names of their libraries differ.
class DevServerPlatform {
public:
    // True where the program can prepare and run the development server (Windows and Linux).
    static bool RunsDevServer();

    // "redis-server.exe" on Windows, "redis-server" elsewhere.
    static QString RedisExecutableName();
    // "Ferolin.ControlServer.exe" on Windows, "Ferolin.ControlServer" elsewhere.
    static QString ControlServerExecutableName();

    // The names a stop by name looks for: the executables' file names without ".exe".
    static QString RedisProcessName();
    static QString ControlServerProcessName();

    // Wildcard patterns of the servers' library files: "*.dll" on Windows, "*.so" and
    // "*.so.*" elsewhere. Matched against file names with exact letter case.
    static QStringList LibraryPatterns();
    static bool IsLibraryFileName(const QString& fileName);

    // The process name an executable path gives: its file name, without ".exe" on Windows.
    static QString ProcessNameOf(const QString& executablePath);
    // Whether two process names are the same; Windows ignores letter case.
    static bool SameProcessName(const QString& a, const QString& b);
};

} // namespace Ferolin::Kavendrel::Platform
