/*
 * Picks the run mode from the command line and carries out the headless deployment. Main turns
 * argv into a list, preloads the native libraries on Windows, then hands over to runWindowed or
 * builds a QCoreApplication for RunHeadless. RunHeadless opens the console before its first
 * message, reads its options through GetArg, then registers and deploys to one device after
 * another. System calls go through the INativeHost passed down from Main. The headless exit code
 * is 0 after the device loop, 1 after an exception, 2 without a folder and 3 without devices.
 */
#include "Braxund.Kavendrel.Desktop/Program.h"

#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/RegisteredId.h"
#include "Ferolin.Kavendrel/Utils/TaskWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Ferolin::Kavendrel::Desktop {
using Utils::Console;

namespace {

// Loaded in this order; NativeLibraryFolder also probes for the last name to decide whether a
// --dll folder is usable.
const char* const NativeLibraries[] = {"av_libglesv2.dll", "libHarfBuzzSharp.dll", "libSkiaSharp.dll"};

QStringList argumentsOf(int argc, char** argv)
{
    // Counting starts at 1 because argv[0] is the program itself.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

QString registeredName(int id)
{
    return QStringLiteral("Register ") + Utils::RegisteredId(id);
}

} // namespace

std::optional<QString> Program::GetArg(const QStringList& args, const QString& name)
{
    // The equals sign belongs to the prefix, so "--path=x" matches "--path" while "--pathology=x"
    // and a bare "--path" do not.
    const QString prefix = name + QLatin1Char('=');
    for (const QString& arg : args) {
        if (!arg.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        QString value = arg.mid(prefix.size());
        if (!value.isEmpty() && (value.front() == QLatin1Char('"') || value.back() == QLatin1Char('"'))) {
            // Both scans stop where they meet, so a value of two quotes moves start to 2 and
            // leaves an empty string. That still counts as given, unlike nullopt.
            qsizetype start = 0;
            qsizetype end = value.size();
            while (start < end && value[start] == QLatin1Char('"'))
                ++start;
            while (end > start && value[end - 1] == QLatin1Char('"'))
                --end;
            value = value.mid(start, end - start);
        }
        return value;
    }
    return std::nullopt;
}

bool Program::IsDeployMode(const QStringList& args)
{
    for (const QString& arg : args)
        if (arg.compare(QLatin1String("--deploy"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Program::IsDebug(const QStringList& args)
{
    // Only the name ignores letter case: "--DEBUG=true" turns it on, "--debug=TRUE" and a bare
    // "--debug" do not.
    const auto value = GetArg(args, QStringLiteral("--debug"));
    return value && (*value == QLatin1String("true") || *value == QLatin1String("True"));
}

void* Program::LoadLibrary(const QString& path, Platform::INativeHost& host) { return host.LoadLibraryFile(path); }

bool Program::LoadNativeDll(const QString& path, Platform::INativeHost& host) { return LoadLibrary(path, host) != nullptr; }

bool Program::LoadDepenceDlls(const QString& folder, Platform::INativeHost& host)
{
    for (const char* name : NativeLibraries) {
        // A library that fails is reported and the loop goes on, so one failure does not stop the
        // others from loading.
        if (!LoadNativeDll(QDir(folder).filePath(QString::fromLatin1(name)), host))
            Console::WriteLine(QStringLiteral("Failed to load ") + QString::fromLatin1(name) + QLatin1Char('.'));
    }
    return true;
}

QString Program::NativeLibraryFolder(const QStringList& args, Platform::INativeHost& host)
{
    const auto folder = GetArg(args, QStringLiteral("--dll"));
    if (folder && !folder->isEmpty() && QFileInfo::exists(QDir(*folder).filePath(QStringLiteral("libSkiaSharp.dll"))))
        return *folder;
    return host.ProgramFolder();
}

void Program::EnsureConsole(Platform::INativeHost& host)
{
    if (!host.IsWindows())
        return;
    constexpr int parentProcess = -1;
    // The value -1 asks Windows for the parent process's console. The attempt fails when the
    // parent has none, as after a start from the desktop, and a new console is made instead.
    if (!host.AttachConsole(parentProcess))
        host.AllocConsole();
    host.SetConsoleOutputUtf8(); // when it fails, lines keep the console's encoding
}

std::shared_ptr<Services::ServiceProvider> Program::BuildServiceProvider(bool verbose)
{
    return Services::ServiceProvider::Build(verbose);
}

int Program::RunHeadless(const QStringList& args, Platform::INativeHost& host)
{
    EnsureConsole(host);
    const bool debug = IsDebug(args);
    // The application path stands in only when --path is absent. An explicit "--path=" gives an
    // empty value, which ends with code 2 below.
    const QString folder = GetArg(args, QStringLiteral("--path")).value_or(Models::SettingData::AppPath());
    if (folder.trimmed().isEmpty()) {
        Console::WriteLine(QStringLiteral("Missing --path=FilePath for headless deploy."));
        Console::Flush();
        return 2;
    }

    const auto services = BuildServiceProvider(debug);
    const auto deployer = services->GetDeviceDeployer();
    const auto http = services->GetDevHttpService();
    int exitCode = 0;
    try {
        const auto devices = deployer->GetDevices();
        if (devices.isEmpty()) {
            Console::WriteLine(QStringLiteral("Active device not found."));
            Console::Flush();
            return 3;
        }
        Models::SettingData::Instance().Load();
        for (const auto& device : devices) {
            // Blocks until the registration finishes, so devices are handled strictly one at a
            // time. An identifier of 0 means failure: that device is not deployed to and the loop
            // moves on.
            const int id = Utils::WaitFor(http->RegisterDeviceAsync(device.Mac, device.Model, true));
            if (id == 0) {
                Console::WriteLine(QStringLiteral("Register Error."));
                continue;
            }
            Console::WriteLine(registeredName(id));
            const bool deployed = deployer->Deploy(device.Serial, device.Mac, folder, Services::ConsoleProgress());
            Console::WriteLine(QStringLiteral("Deployed ") + device.Mac + QLatin1Char('-')
                + (deployed ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char('.'));
        }
        Console::Flush();
    } catch (const std::exception& e) {
        // An exception leaves the device loop, so the devices after the failing one are not tried.
        Console::WriteLine(QStringLiteral("Deploy failed: ") + QString::fromUtf8(e.what()));
        Console::Flush();
        exitCode = 1;
    }
    // A script or scheduler has no one to press a key; wait only at a real console.
    if (debug && host.IsInteractiveInput())
        host.WaitForKey();
    return exitCode;
}

int Program::Main(int& argc, char** argv, Platform::INativeHost& host, const WindowedRunner& runWindowed)
{
    const QStringList args = argumentsOf(argc, argv);
    // Comes before the mode is chosen, so both modes start with the libraries already requested.
    if (host.IsWindows())
        LoadDepenceDlls(NativeLibraryFolder(args, host), host);

    if (!IsDeployMode(args))
        return runWindowed(argc, argv);
    // The headless mode needs no display: a core application only.
    QCoreApplication app(argc, argv);
    return RunHeadless(args, host);
}

} // namespace Ferolin::Kavendrel::Desktop
