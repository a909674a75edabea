#include "Ferolin.Kavendrel/Services/AdbDeviceDeployer.h"

#include "Ferolin.ApkReader/ApkReader.h"
#include "Ferolin.Kavendrel/Platform/DeviceShell.h"
#include "Ferolin.Kavendrel/Services/AdbListing.h"
#include "Ferolin.Kavendrel/Services/DeployException.h"
#include "Ferolin.Kavendrel/Services/FolderDeployment.h"
#include "Ferolin.Kavendrel/Utils/AtomicFile.h"
#include "Ferolin.Kavendrel/Utils/CultureFormat.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace Ferolin::Kavendrel::Services {

using Platform::DeviceShell;

namespace {

QString separator()
{
    return QString(50, QLatin1Char('-'));
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// "adb " in any letter case is the operator's habit, not part of the bridge's arguments.
QString withoutAdbPrefix(const QString& command)
{
    if (command.size() >= 4 && command.startsWith(QLatin1String("adb"), Qt::CaseInsensitive)
        && command[3] == QLatin1Char(' '))
        return command.mid(4);
    return command;
}

QString formatDuration(qint64 ms)
{
    return QString::number(static_cast<double>(ms) / 1000.0) + QStringLiteral(" seconds");
}

QString deployFolder(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("deploy"));
}

void ensureDeployFolder(const QString& folder)
{
    const QString path = deployFolder(folder);
    if (!QDir().mkpath(path))
        throw DeployException(QStringLiteral("Cannot create the folder '") + QDir::toNativeSeparators(path) + QStringLiteral("'."));
}

} // namespace

AdbDeviceDeployer::AdbDeviceDeployer(QString adbPath, bool verbose, PackageNameReader packageNameReader)
    : m_adbPath(std::move(adbPath))
    , m_verbose(verbose)
    , m_packageNameReader(packageNameReader ? std::move(packageNameReader)
                                            : PackageNameReader([](const QString& path) {
                                                  return ApkReader::ApkReader {}.Read(path).PackageName;
                                              }))
    , m_commandFileLineTimeoutMs(DefaultCommandFileLineTimeout.count())
{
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

Platform::ProcessRequest AdbDeviceDeployer::request() const
{
    Platform::ProcessRequest request;
    request.Program = m_adbPath;
    request.ForwardInput = true;
    return request;
}

AdbCommandResult AdbDeviceDeployer::run(const Platform::ProcessRequest& request, const ProgressSink& progress)
{
    const AdbCommandResult result = Platform::ProcessRunner::Run(request);
    if (!result.Started) {
        progress(QStringLiteral("Error executing ADB command: ") + result.Error);
        return result;
    }
    if (m_verbose) {
        if (!result.Output.isEmpty())
            progress(QStringLiteral("Output:\n") + result.Output);
        if (!result.Error.isEmpty())
            progress(QStringLiteral("Error:\n") + result.Error);
    }
    return result;
}

AdbCommandResult AdbDeviceDeployer::ExecuteAdbCommand(const QString& command)
{
    Platform::ProcessRequest bridge = request();
    bridge.CommandLine = withoutAdbPrefix(command);
    return run(bridge, ConsoleProgress());
}

AdbCommandResult AdbDeviceDeployer::ExecuteAdbArguments(const QStringList& arguments)
{
    Platform::ProcessRequest bridge = request();
    bridge.Arguments = arguments;
    return run(bridge, ConsoleProgress());
}

AdbCommandResult AdbDeviceDeployer::runOnDevice(const QString& serial, const QStringList& arguments,
    const ProgressSink& progress)
{
    Platform::ProcessRequest bridge = request();
    bridge.Arguments = serial.isEmpty() ? arguments : QStringList {QStringLiteral("-s"), serial} + arguments;
    return run(bridge, progress);
}

AdbCommandResult AdbDeviceDeployer::runShell(const QString& serial, const QStringList& words)
{
    return runOnDevice(serial, QStringList {QStringLiteral("shell")} + words, ConsoleProgress());
}

// ---------------------------------------------------------------------------------------
// Headset and package listing

QList<AdbDeviceInfo> AdbDeviceDeployer::GetDevices()
{
    const AdbCommandResult listing = ExecuteAdbArguments({QStringLiteral("devices"), QStringLiteral("-l")});
    QList<AdbDeviceInfo> devices = AdbListing::ParseDevices(listing.Output);
    for (AdbDeviceInfo& device : devices) {
        device.Mac = AdbListing::ParseMacAddress(
            runShell(device.Serial, {QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("show"), QStringLiteral("wlan0")})
                .Output);
    }
    return devices;
}

QStringList AdbDeviceDeployer::GetPackageList(const QString& serial)
{
    QString listing = runShell(serial, {QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages"),
                                           QStringLiteral("-3"), QStringLiteral("-f")})
                          .Output;
    if (isBlank(listing))
        listing = runShell(serial, {QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages"),
                                       QStringLiteral("-f")})
                      .Output;
    if (isBlank(listing))
        return {};

    QStringList entries;
    for (const QString& name : AdbListing::ParsePackageNames(listing)) {
        const QString dump
            = runShell(serial, {QStringLiteral("dumpsys"), QStringLiteral("package"), DeviceShell::Quote(name)}).Output;
        entries.append(name + QLatin1Char(':') + AdbListing::ParsePackageVersion(dump));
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

bool AdbDeviceDeployer::IsDeployed(const QString& mac, const QString& folder)
{
    ensureDeployFolder(folder);
    if (isBlank(mac))
        return false;
    return QFileInfo::exists(QDir(deployFolder(folder)).filePath(GetMacFileName(mac)));
}

void AdbDeviceDeployer::Deployed(const QString& mac, const QString& folder)
{
    if (isBlank(mac))
        return;
    const QString path = QDir(deployFolder(folder)).filePath(GetMacFileName(mac));
    const QByteArray content = Utils::GeneralDateTime(QDateTime::currentDateTime()).toUtf8();
    QString error;
    if (!Utils::AtomicFile::TryWrite(path, content, &error))
        throw DeployException(QStringLiteral("Cannot write the marker '") + QDir::toNativeSeparators(path)
            + QStringLiteral("': ") + error);
}

// ---------------------------------------------------------------------------------------
// Package files and command files

QString AdbDeviceDeployer::GetApkPackageName(const QString& path, const ProgressSink& progress)
{
    if (!QFileInfo::exists(path)) {
        progress(QStringLiteral("APK : ") + path);
        return {};
    }
    try {
        return m_packageNameReader(path);
    } catch (...) {
        return {};
    }
}

bool AdbDeviceDeployer::ExecuteCommandsFromFile(const QString& serial, const QString& path, const ProgressSink& progress)
{
    if (!QFileInfo(path).isFile()) {
        progress(QStringLiteral("Error: File '") + path + QStringLiteral("' does not exist."));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        progress(QStringLiteral("Error while processing command file: ") + file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        progress(QStringLiteral("Error while processing command file: ") + file.errorString());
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
        progress(QStringLiteral("Executing command (") + QString::number(counter) + QLatin1Char('/')
            + QString::number(commands.size()) + QStringLiteral("): ") + command);

        Platform::ProcessRequest bridge = request();
        bridge.CommandLine = withoutAdbPrefix(command);
        // A line that names no headset goes to the one being deployed.
        if (!serial.isEmpty())
            bridge.Environment.insert(QStringLiteral("ANDROID_SERIAL"), serial);
        bridge.Timeout = std::chrono::milliseconds(std::max<qint64>(timeoutMs, 0));
        const AdbCommandResult result = run(bridge, progress);
        if (result.TimedOut)
            progress(QStringLiteral("Error while executing command: it did not end within ")
                + formatDuration(timeoutMs) + QStringLiteral(" and was stopped."));

        progress(separator());
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Deployment

bool AdbDeviceDeployer::Deploy(const QString& serial, const QString& mac, const QString& folder,
    const ProgressSink& progress)
{
    if (!QFileInfo(folder).isDir()) {
        progress(QStringLiteral("Error: Path '") + folder + QStringLiteral("' does not exist."));
        return false;
    }
    if (IsDeployed(mac, folder)) {
        if (m_verbose)
            progress(QStringLiteral("Device ") + mac + QStringLiteral(" already deployed."));
        return true;
    }
    if (isBlank(mac))
        progress(QStringLiteral("Device ") + serial
            + QStringLiteral(" has no MAC address: it is deployed in full and gets no marker."));

    FolderDeployment deployment(*this, serial, folder, progress);
    deployment.MakeRemoteFolder();
    deployment.PushStartupFile();
    deployment.DeployPackages();
    deployment.PushContentPackages();
    deployment.PushMaps();
    deployment.PushVideos();
    deployment.PushAssetBundles();
    deployment.RunCommandFile();

    if (!deployment.Complete()) {
        progress(QStringLiteral("Deployment to device ") + serial
            + QStringLiteral(" is incomplete: no marker is written, the next deployment runs in full."));
        return false;
    }
    Deployed(mac, folder);
    return true;
}

} // namespace Ferolin::Kavendrel::Services
