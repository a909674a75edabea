#include "Ferolin.Kavendrel/Services/AdbDeviceDeployer.h"

#include "Ferolin.ApkReader/ApkReader.h"
#include "Ferolin.Kavendrel/Platform/DeviceShell.h"
#include "Ferolin.Kavendrel/Platform/ProcessRunner.h"
#include "Ferolin.Kavendrel/Services/DeployException.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/CultureFormat.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <utility>

namespace Ferolin::Kavendrel::Services {

using Platform::DeviceShell;
using Utils::Console;

namespace {

const QString RemoteRoot = QStringLiteral("/sdcard/.Ferolin");

const QStringList DaemonPackages = {
    QStringLiteral("com.zantor.Ferolin.DaemonPico"),
    QStringLiteral("com.Zantor.Ferolin.Daemon"),
};

QString Separator()
{
    return QString(50, QLatin1Char('-'));
}

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Android's rule for a package name: two or more dot-separated segments, each a letter
// followed by letters, digits or underscores.
bool IsValidPackageName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_]*)+$"));
    return pattern.match(name).hasMatch();
}

QString DescribeCommand(const QStringList& arguments)
{
    return QStringLiteral("adb ") + arguments.join(QLatin1Char(' '));
}

QString FirstLine(const QString& text)
{
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (!IsBlank(line))
            return line.trimmed();
    }
    return {};
}

// "adb " in any letter case is the operator's habit, not part of the bridge's arguments.
QString WithoutAdbPrefix(const QString& command)
{
    if (command.size() >= 4 && command.startsWith(QLatin1String("adb"), Qt::CaseInsensitive)
        && command[3] == QLatin1Char(' '))
        return command.mid(4);
    return command;
}

QString FormatDuration(qint64 ms)
{
    return QString::number(static_cast<double>(ms) / 1000.0) + QStringLiteral(" seconds");
}

// File-name patterns follow the system's own file search: letter case counts except on Windows.
QDir::Filters SearchFilters(QDir::Filters kind)
{
    QDir::Filters filters = kind | QDir::Hidden | QDir::NoDotAndDotDot;
#ifndef Q_OS_WIN
    filters |= QDir::CaseSensitive;
#endif
    return filters;
}

QDir OpenFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        throw DeployException(QStringLiteral("Cannot list the folder '") + QDir::toNativeSeparators(path) + QStringLiteral("'."));
    return QDir(path);
}

void CollectFiles(const QString& folder, const QString& pattern, bool recursive, QStringList& found)
{
    const QDir dir = OpenFolder(folder);
    const QFileInfoList files = dir.entryInfoList({pattern}, SearchFilters(QDir::Files), QDir::Name);
    for (const QFileInfo& file : files)
        found.append(file.absoluteFilePath());
    if (!recursive)
        return;
    // Linked folders are not followed: a link back up the tree would never end.
    const QFileInfoList folders = dir.entryInfoList(SearchFilters(QDir::Dirs | QDir::NoSymLinks), QDir::Name);
    for (const QFileInfo& sub : folders)
        CollectFiles(sub.absoluteFilePath(), pattern, true, found);
}

QStringList FindFiles(const QString& folder, const QString& pattern, bool recursive)
{
    QStringList found;
    CollectFiles(folder, pattern, recursive, found);
    return found;
}

QStringList FindFolders(const QString& folder)
{
    QStringList found;
    const QFileInfoList folders = OpenFolder(folder).entryInfoList(SearchFilters(QDir::Dirs), QDir::Name);
    for (const QFileInfo& sub : folders)
        found.append(sub.absoluteFilePath());
    return found;
}

bool IsFolder(const QString& folder, const QString& name)
{
    return QFileInfo(QDir(folder).filePath(name)).isDir();
}

QString FileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The package an expansion file belongs to: its name from "com." up to the extension.
QString ExpansionFilePackage(const QString& path)
{
    const QString name = FileName(path);
    const qsizetype start = name.indexOf(QStringLiteral("com."));
    if (start < 0)
        throw DeployException(QStringLiteral("The expansion file '") + QDir::toNativeSeparators(path)
            + QStringLiteral("' does not name its package (no \"com.\" in its name)."));
    const QString package = name.mid(start, name.lastIndexOf(QLatin1Char('.')) - start);
    if (!IsValidPackageName(package))
        throw DeployException(QStringLiteral("The expansion file '") + QDir::toNativeSeparators(path)
            + QStringLiteral("' names no valid package: '") + package + QStringLiteral("'."));
    return package;
}

// The package manager's "Failure [...]" answer, wherever the bridge put it; empty when none.
QString InstallFailure(const AdbCommandResult& result)
{
    for (const QString* text : {&result.Output, &result.Error}) {
        const qsizetype at = text->indexOf(QLatin1String("Failure ["));
        if (at >= 0)
            return FirstLine(text->mid(at));
    }
    return {};
}

} // namespace

AdbDeviceDeployer::AdbDeviceDeployer(QString adbPath, std::shared_ptr<IDevHttpService> httpService, bool verbose,
    PackageNameReader packageNameReader)
    : m_adbPath(std::move(adbPath))
    , m_httpService(std::move(httpService))
    , m_verbose(verbose)
    , m_packageNameReader(packageNameReader ? std::move(packageNameReader)
                                            : PackageNameReader([](const QString& path) {
                                                  return ApkReader::ApkReader {}.Read(path).PackageName;
                                              }))
    , m_commandFileLineTimeoutMs(DefaultCommandFileLineTimeout.count())
{
}

std::shared_ptr<IDevHttpService> AdbDeviceDeployer::HttpService() const
{
    return m_httpService;
}

void AdbDeviceDeployer::SetCommandFileLineTimeout(std::chrono::milliseconds timeout)
{
    m_commandFileLineTimeoutMs = timeout.count();
}

std::chrono::milliseconds AdbDeviceDeployer::CommandFileLineTimeout() const
{
    return std::chrono::milliseconds(m_commandFileLineTimeoutMs.load());
}

// ---------------------------------------------------------------------------------------
// The runner

Platform::ProcessRequest AdbDeviceDeployer::Request() const
{
    Platform::ProcessRequest request;
    request.Program = m_adbPath;
    request.ForwardInput = true;
    return request;
}

AdbCommandResult AdbDeviceDeployer::Run(const Platform::ProcessRequest& request)
{
    const AdbCommandResult result = Platform::ProcessRunner::Run(request);
    if (!result.Started) {
        Console::WriteLine(QStringLiteral("Error executing ADB command: ") + result.Error);
        return result;
    }
    if (m_verbose) {
        if (!result.Output.isEmpty())
            Console::WriteLine(QStringLiteral("Output:\n") + result.Output);
        if (!result.Error.isEmpty())
            Console::WriteLine(QStringLiteral("Error:\n") + result.Error);
    }
    return result;
}

AdbCommandResult AdbDeviceDeployer::ExecuteAdbCommand(const QString& command)
{
    Platform::ProcessRequest request = Request();
    request.CommandLine = WithoutAdbPrefix(command);
    return Run(request);
}

AdbCommandResult AdbDeviceDeployer::ExecuteAdbArguments(const QStringList& arguments)
{
    Platform::ProcessRequest request = Request();
    request.Arguments = arguments;
    return Run(request);
}

AdbCommandResult AdbDeviceDeployer::RunOnDevice(const QString& serial, const QStringList& arguments)
{
    if (serial.isEmpty())
        return ExecuteAdbArguments(arguments);
    return ExecuteAdbArguments(QStringList {QStringLiteral("-s"), serial} + arguments);
}

AdbCommandResult AdbDeviceDeployer::RunShell(const QString& serial, const QStringList& words)
{
    return RunOnDevice(serial, QStringList {QStringLiteral("shell")} + words);
}

// ---------------------------------------------------------------------------------------
// Headset listing

std::optional<QString> AdbDeviceDeployer::TryExtractField(const QString& line, const QString& key)
{
    const qsizetype index = line.indexOf(key, 0, Qt::CaseInsensitive);
    if (index < 0)
        return std::nullopt;
    const qsizetype start = index + key.size();
    qsizetype end = start;
    while (end < line.size() && !line[end].isSpace())
        ++end;
    const QString value = line.mid(start, end - start).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

QString AdbDeviceDeployer::ParseMacAddress(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("link/ether\\s+([0-9a-fA-F:]{17})"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QList<AdbDeviceInfo> AdbDeviceDeployer::GetDevices()
{
    const AdbCommandResult listing = ExecuteAdbArguments({QStringLiteral("devices"), QStringLiteral("-l")});
    const QStringList lines = listing.Output.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);

    // The rows follow the heading; the daemon's start-up notes may stand before it.
    qsizetype first = 1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().startsWith(QLatin1String("List of devices"))) {
            first = i + 1;
            break;
        }
    }

    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<AdbDeviceInfo> devices;
    for (qsizetype i = first; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('*')))
            continue;
        if (line.contains(QLatin1String("unauthorized"), Qt::CaseInsensitive)
            || line.contains(QLatin1String("offline"), Qt::CaseInsensitive))
            continue;
        const QStringList pieces = line.split(blanks, Qt::SkipEmptyParts);
        if (pieces.isEmpty() || IsBlank(pieces.first()))
            continue;
        const QString serial = pieces.first();

        QString model = TryExtractField(line, QStringLiteral("model:"))
                            .value_or(TryExtractField(line, QStringLiteral("device:"))
                                    .value_or(TryExtractField(line, QStringLiteral("product:")).value_or(serial)));
        const QString mac = ParseMacAddress(
            RunShell(serial, {QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("show"), QStringLiteral("wlan0")})
                .Output);
        model.replace(QLatin1Char('_'), QLatin1Char(' '));
        devices.append(AdbDeviceInfo {serial, model, mac});
    }
    return devices;
}

// ---------------------------------------------------------------------------------------
// Package listing

QStringList AdbDeviceDeployer::GetPackageList(const QString& serial)
{
    QString listing = RunShell(serial, {QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages"),
                                           QStringLiteral("-3"), QStringLiteral("-f")})
                          .Output;
    if (IsBlank(listing))
        listing = RunShell(serial, {QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages"),
                                       QStringLiteral("-f")})
                      .Output;
    if (IsBlank(listing))
        return {};

    QStringList names;
    QSet<QString> seen;
    const QStringList lines = listing.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    for (const QString& raw : lines) {
        QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        if (name.startsWith(QLatin1String("package:"), Qt::CaseInsensitive))
            name = name.mid(8);
        // Modern install paths hold "=" themselves; the name follows the last one.
        const qsizetype equals = name.lastIndexOf(QLatin1Char('='));
        if (equals >= 0)
            name = name.mid(equals + 1);
        name = name.trimmed();
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        names.append(name);
    }

    static const QRegularExpression versionName(QStringLiteral("versionName\\s*=\\s*([^\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression versionCode(QStringLiteral("versionCode\\s*=\\s*(\\d+)"),
        QRegularExpression::CaseInsensitiveOption);

    QStringList entries;
    for (const QString& name : std::as_const(names)) {
        const QString dump
            = RunShell(serial, {QStringLiteral("dumpsys"), QStringLiteral("package"), DeviceShell::Quote(name)}).Output;
        QString version;
        if (!IsBlank(dump)) {
            version = versionName.match(dump).captured(1).trimmed();
            if (version.isEmpty())
                version = versionCode.match(dump).captured(1).trimmed();
        }
        if (version.isEmpty())
            version = QStringLiteral("unknown");
        entries.append(name + QLatin1Char(':') + version);
    }

    QCollator collator {QLocale()};
    std::stable_sort(entries.begin(), entries.end(),
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return entries;
}

// ---------------------------------------------------------------------------------------
// Markers

QString AdbDeviceDeployer::GetMacFileName(const QString& mac)
{
    QString name = mac;
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name.toLower() + QStringLiteral(".txt");
}

namespace {
QString DeployFolder(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("deploy"));
}

void EnsureDeployFolder(const QString& folder)
{
    const QString path = DeployFolder(folder);
    if (!QDir().mkpath(path))
        throw DeployException(QStringLiteral("Cannot create the folder '") + QDir::toNativeSeparators(path) + QStringLiteral("'."));
}
}

bool AdbDeviceDeployer::IsDeployed(const QString& mac, const QString& folder)
{
    EnsureDeployFolder(folder);
    if (IsBlank(mac))
        return false;
    return QFileInfo::exists(QDir(DeployFolder(folder)).filePath(GetMacFileName(mac)));
}

void AdbDeviceDeployer::Deployed(const QString& mac, const QString& folder)
{
    if (IsBlank(mac))
        return;
    const QString path = QDir(DeployFolder(folder)).filePath(GetMacFileName(mac));
    QSaveFile file(path);
    const QByteArray content = Utils::GeneralDateTime(QDateTime::currentDateTime()).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw DeployException(QStringLiteral("Cannot write the marker '") + QDir::toNativeSeparators(path)
            + QStringLiteral("': ") + file.errorString());
}

// ---------------------------------------------------------------------------------------
// Package files and command files

QString AdbDeviceDeployer::GetApkPackageName(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        Console::WriteLine(QStringLiteral("APK : ") + path);
        return {};
    }
    try {
        return m_packageNameReader(path);
    } catch (...) {
        return {};
    }
}

bool AdbDeviceDeployer::ExecuteCommandsFromFile(const QString& serial, const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        Console::WriteLine(QStringLiteral("Error: File '") + path + QStringLiteral("' does not exist."));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Console::WriteLine(QStringLiteral("Error while processing command file: ") + file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Console::WriteLine(QStringLiteral("Error while processing command file: ") + file.errorString());
        return false;
    }
    QString text = QString::fromUtf8(bytes);
    // Editors on Windows like to start the file with a byte-order mark.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QStringList commands;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString command = line.trimmed();
        if (!command.isEmpty() && !command.startsWith(QLatin1Char('#')))
            commands.append(command);
    }

    const qint64 timeoutMs = m_commandFileLineTimeoutMs.load();
    qsizetype counter = 0;
    for (const QString& command : std::as_const(commands)) {
        ++counter;
        Console::WriteLine(QStringLiteral("Executing command (") + QString::number(counter) + QLatin1Char('/')
            + QString::number(commands.size()) + QStringLiteral("): ") + command);

        Platform::ProcessRequest request = Request();
        request.CommandLine = WithoutAdbPrefix(command);
        // A line that names no headset goes to the one being deployed.
        if (!serial.isEmpty())
            request.Environment.insert(QStringLiteral("ANDROID_SERIAL"), serial);
        request.Timeout = std::chrono::milliseconds(std::max<qint64>(timeoutMs, 0));
        const AdbCommandResult result = Run(request);
        if (result.TimedOut)
            Console::WriteLine(QStringLiteral("Error while executing command: it did not end within ")
                + FormatDuration(timeoutMs) + QStringLiteral(" and was stopped."));

        Console::WriteLine(Separator());
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Deployment

bool AdbDeviceDeployer::Deploy(const QString& serial, const QString& mac, const QString& folder)
{
    if (!QFileInfo(folder).isDir()) {
        Console::WriteLine(QStringLiteral("Error: Path '") + folder + QStringLiteral("' does not exist."));
        return false;
    }
    const bool hasMac = !IsBlank(mac);
    if (IsDeployed(mac, folder)) {
        if (m_verbose)
            Console::WriteLine(QStringLiteral("Device ") + mac + QStringLiteral(" already deployed."));
        return true;
    }
    if (!hasMac)
        Console::WriteLine(QStringLiteral("Device ") + serial
            + QStringLiteral(" has no MAC address: it is deployed in full and gets no marker."));

    const QDir root(folder);
    bool complete = true;

    // Every command runs whatever the bridge answers; only these outcomes make the
    // deployment incomplete: the bridge could not run, or a file or package did not arrive.
    const auto send = [&](const QStringList& arguments) {
        const AdbCommandResult result = RunOnDevice(serial, arguments);
        if (!result.Started)
            complete = false;
        return result;
    };
    const auto report = [&](const QStringList& arguments, const QString& reason) {
        complete = false;
        Console::WriteLine(QStringLiteral("Command failed: ") + DescribeCommand(arguments) + QStringLiteral(" (")
            + reason + QStringLiteral(")"));
    };
    const auto exitReason = [](const AdbCommandResult& result) {
        QString reason = QStringLiteral("exit code ") + QString::number(result.ExitCode);
        const QString detail = FirstLine(result.Error.isEmpty() ? result.Output : result.Error);
        if (!detail.isEmpty())
            reason += QStringLiteral(": ") + detail;
        return reason;
    };
    const auto push = [&](const QString& local, const QString& remote) {
        const QStringList arguments {QStringLiteral("push"), QDir::toNativeSeparators(local), remote};
        const AdbCommandResult result = send(arguments);
        if (result.Started && !result.Succeeded())
            report(arguments, exitReason(result));
    };
    const auto shell = [&](const QStringList& words) { return send(QStringList {QStringLiteral("shell")} + words); };
    const auto mkdir = [&](const QString& quotedPath) {
        shell({QStringLiteral("mkdir"), QStringLiteral("-p"), quotedPath});
    };

    mkdir(RemoteRoot + QStringLiteral("/Contents"));

    const QString initJson = root.filePath(QStringLiteral("init.json"));
    if (QFileInfo(initJson).isFile())
        push(initJson, RemoteRoot + QStringLiteral("/init.json"));

    if (IsFolder(folder, QStringLiteral("apk"))) {
        const QString apkFolder = root.filePath(QStringLiteral("apk"));
        struct PackageFile {
            QString Path;
            QString Package; // empty when it cannot be used in a command
        };
        QList<PackageFile> packageFiles;
        for (const QString& path : FindFiles(apkFolder, QStringLiteral("*.apk"), true)) {
            QString package = GetApkPackageName(path);
            if (package.isEmpty()) {
                Console::WriteLine(QStringLiteral("Package name of '") + QDir::toNativeSeparators(path)
                    + QStringLiteral("' cannot be read: it is installed without uninstall and permissions."));
            } else if (!IsValidPackageName(package)) {
                Console::WriteLine(QStringLiteral("Package name '") + package + QStringLiteral("' of '")
                    + QDir::toNativeSeparators(path)
                    + QStringLiteral("' is not a valid package name: it is installed without uninstall and permissions."));
                package.clear();
            }
            packageFiles.append({path, package});
        }

        for (const PackageFile& file : std::as_const(packageFiles)) {
            if (!file.Package.isEmpty())
                send({QStringLiteral("uninstall"), file.Package});
        }

        for (const QString& path : FindFiles(apkFolder, QStringLiteral("*.obb"), true)) {
            const QString package = ExpansionFilePackage(path);
            const QString remote = QStringLiteral("/sdcard/Android/obb/") + package;
            mkdir(DeviceShell::Quote(remote));
            push(path, remote);
        }

        for (const PackageFile& file : std::as_const(packageFiles)) {
            const QString remote = QStringLiteral("/data/local/tmp/") + FileName(file.Path);
            push(file.Path, remote);

            const QStringList install {QStringLiteral("shell"), QStringLiteral("pm"), QStringLiteral("install"),
                QStringLiteral("-r"), DeviceShell::Quote(remote)};
            const AdbCommandResult installed = send(install);
            // Older bridges end "adb shell" with 0 whatever the headset's command gave.
            if (installed.Started) {
                const QString failure = InstallFailure(installed);
                if (!failure.isEmpty())
                    report(install, failure);
                else if (!installed.Succeeded())
                    report(install, exitReason(installed));
            }

            if (file.Package.isEmpty())
                continue;
            const QString package = DeviceShell::Quote(file.Package);
            shell({QStringLiteral("appops"), QStringLiteral("set"), QStringLiteral("--uid"), package,
                QStringLiteral("MANAGE_EXTERNAL_STORAGE"), QStringLiteral("allow")});
            const auto grant = [&](const char* permission) {
                shell({QStringLiteral("pm"), QStringLiteral("grant"), package,
                    QStringLiteral("android.permission.") + QLatin1String(permission)});
            };
            grant("READ_EXTERNAL_STORAGE");
            grant("WRITE_EXTERNAL_STORAGE");
            if (DaemonPackages.contains(file.Package)) {
                grant("ACCESS_FINE_LOCATION");
                grant("ACCESS_COARSE_LOCATION");
                grant("POST_NOTIFICATIONS");
                shell({QStringLiteral("am"), QStringLiteral("startservice"), QStringLiteral("-a"),
                    QStringLiteral("com.pvr.tobservice.remoteservice"), QStringLiteral("-e"), QStringLiteral("act"),
                    QStringLiteral("set_home"), QStringLiteral("-e"), QStringLiteral("home"), package});
            }
        }
    }

    if (IsFolder(folder, QStringLiteral("Contents"))) {
        for (const QString& path : FindFiles(folder, QStringLiteral("*.xmpk"), true))
            push(path, RemoteRoot + QStringLiteral("/Contents/") + FileName(path));
    }

    if (IsFolder(folder, QStringLiteral("map"))) {
        for (const QString& path : FindFiles(folder, QStringLiteral("*.zip"), false)) {
            mkdir(QStringLiteral("/sdcard/maps"));
            push(path, QStringLiteral("/sdcard/maps/") + FileName(path));
        }
    }

    for (const QString& path : FindFiles(folder, QStringLiteral("*.mp4"), true))
        push(path, QStringLiteral("/sdcard/") + FileName(path));

    if (IsFolder(folder, QStringLiteral("yoo"))) {
        struct Bundle {
            QString Name;
            QStringList Files;
        };
        QList<Bundle> bundles;
        for (const QString& bundleFolder : FindFolders(root.filePath(QStringLiteral("yoo")))) {
            Bundle bundle {FileName(bundleFolder), {}};
            for (const char* extension : {".bundle", ".version", ".bytes", ".hash"})
                bundle.Files += FindFiles(bundleFolder, QStringLiteral("*") + QLatin1String(extension), true);
            bundles.append(bundle);
        }
        for (const Bundle& bundle : std::as_const(bundles)) {
            const QString remote = RemoteRoot + QStringLiteral("/yoo/") + bundle.Name;
            mkdir(DeviceShell::Quote(remote));
            for (const QString& path : bundle.Files)
                push(path, remote + QLatin1Char('/') + FileName(path));
        }
    }

    const QString commandFile = root.filePath(QStringLiteral("cmd.txt"));
    if (QFileInfo(commandFile).isFile())
        ExecuteCommandsFromFile(serial, commandFile);

    if (!complete) {
        Console::WriteLine(QStringLiteral("Deployment to device ") + serial
            + QStringLiteral(" is incomplete: no marker is written, the next deployment runs in full."));
        return false;
    }
    Deployed(mac, folder);
    return true;
}

} // namespace Ferolin::Kavendrel::Services
