#pragma once

#include "Ferolin.Kavendrel/Platform/NativeHost.h"
#include "Ferolin.Kavendrel/Services/ServiceProvider.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Ferolin::Kavendrel::Desktop {

// The process entry: preloads the renderer's native libraries on Windows, then runs either
// the windowed console or, with --deploy, the headless deployment of every attached headset.
class Program {
public:
    using WindowedRunner = std::function<int(int& argc, char** argv)>;

    // The process's entry with the running system and the real window (ProgramWindowed.cpp,
    // part of the executable only).
    static int Main(int argc, char** argv);
    // The mode is chosen before any application object exists; runWindowed builds and runs
    // the windowed console.
    static int Main(int& argc, char** argv, Platform::INativeHost& host, const WindowedRunner& runWindowed);
    // The windowed console: the framework set-up, then the application.
    static int RunWindowed(int& argc, char** argv);

    // The value after "name=" of the first argument that starts so (letters in any case),
    // surrounding double quotes trimmed; nothing when no argument does.
    static std::optional<QString> GetArg(const QStringList& args, const QString& name);
    // An argument equal to "--deploy" in any letter case.
    static bool IsDeployMode(const QStringList& args);
    // --debug is on only for "true" and "True".
    static bool IsDebug(const QStringList& args);

    // Loads the three native libraries from folder in order; reports each one that fails.
    static bool LoadDepenceDlls(const QString& folder, Platform::INativeHost& host);
    static bool LoadNativeDll(const QString& path, Platform::INativeHost& host);
    static void* LoadLibrary(const QString& path, Platform::INativeHost& host);
    // The folder to preload from: --dll when it holds "libSkiaSharp.dll", else the program's.
    static QString NativeLibraryFolder(const QStringList& args, Platform::INativeHost& host);

    // Attaches to the parent's console or makes one, writing UTF-8 (Windows only).
    static void EnsureConsole(Platform::INativeHost& host);

    // The headless mode's container: the back-end client and the deployer.
    static std::shared_ptr<Services::ServiceProvider> BuildServiceProvider(bool verbose);

    // The headless deployment; needs a QCoreApplication. Gives the exit code.
    static int RunHeadless(const QStringList& args, Platform::INativeHost& host);
};

} // namespace Ferolin::Kavendrel::Desktop
