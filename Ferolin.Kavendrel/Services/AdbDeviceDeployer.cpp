/*
 * Lists headsets and packages and deploys a folder to a headset by running the bridge executable
 * as child processes. Commands are built by request and go through run, which turns failures into
 * progress lines and leaves it to the caller to check the result. Deploy takes a FolderDeployment
 * through its steps and, when that is complete, writes a marker file named after the headset's MAC
 * address into the folder's "deploy" subfolder; a later Deploy that finds the marker returns at
 * once. The time limits are the only members that change, and a mutex guards them.
 */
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
    // The size test keeps command[3] in range. "ADB shell ls" becomes "shell ls", while "adb"
    // alone or "adbx" stays as it is.
    if (command.size() >= 4 && command.startsWith(QLatin1String("adb"), Qt::CaseInsensitive)
        && command[3] == QLatin1Char(' '))
        return command.mid(4);
    return command;
}

// 1500 ms gives "1.5 seconds" and 2000 ms gives "2 seconds".
QString formatDuration(std::chrono::milliseconds limit)
{
    return QString::number(static_cast<double>(limit.count()) / 1000.0) + QStringLiteral(" seconds");
}

QString stoppedAfter(std::chrono::milliseconds limit)
{
    return QStringLiteral("it did not end within ") + formatDuration(limit) + QStringLiteral(" and was stopped");
}

// The command as the operator would type it, to name it in a line.
QString describe(const Platform::ProcessRequest& request)
{
    // Arguments are joined without quoting, so the text is for reading and not for running again.
    return QStringLiteral("adb ")
        + (request.CommandLine ? *request.CommandLine : request.Arguments.join(QLatin1Char(' ')));
}

QString deployFolder(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("deploy"));
}

// An existing folder counts as success, so this can be called before each marker check.
void ensureDeployFolder(const QString& folder)
{
    const QString path = deployFolder(folder);
    if (!QDir().mkpath(path))
        throw DeployException(QStringLiteral("Cannot create the folder '") + QDir::toNativeSeparators(path) + QStringLiteral("'."));
}

} // namespace

// An empty reader is replaced here, so m_packageNameReader can be called later without a check.
AdbDeviceDeployer::AdbDeviceDeployer(QString adbPath, bool verbose, PackageNameReader packageNameReader)
    : m_adbPath(std::move(adbPath))
    , m_verbose(verbose)
    , m_packageNameReader(packageNameReader ? std::move(packageNameReader)
                                            : PackageNameReader([](const QString& path) {
                                                  return ApkReader::ApkReader {}.Read(path).PackageName;
                                              }))
{
}

void AdbDeviceDeployer::SetTimeLimits(const AdbTimeLimits& limits)
{
    std::lock_guard lock(m_limitsMutex);
    m_limits = limits;
}

// Returns a copy made under the lock, so a caller gets one consistent set. Methods that run
// several commands take their limit once, and a change made meanwhile does not reach them halfway.
AdbTimeLimits AdbDeviceDeployer::TimeLimits() const
{
    std::lock_guard lock(m_limitsMutex);
    return m_limits;
}

// Changes one field under the lock instead of reading, editing and storing the whole set, which
// could undo a SetTimeLimits made in between.
void AdbDeviceDeployer::SetCommandFileLineTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_limitsMutex);
    m_limits.CommandFileLine = timeout;
}

std::chrono::milliseconds AdbDeviceDeployer::CommandFileLineTimeout() const
{
    return TimeLimits().CommandFileLine;
}

// ---------------------------------------------------------------------------------------
// The runner

Platform::ProcessRequest AdbDeviceDeployer::request(std::chrono::milliseconds limit) const
{
    Platform::ProcessRequest request;
    request.Program = m_adbPath;
    request.ForwardInput = true;
    // A negative limit is raised to 0.
    request.Timeout = std::max(limit, std::chrono::milliseconds(0));
    return request;
}

// Does not turn a failure into an exception: callers look at Started, TimedOut and the output. A
// bridge that did not start returns before the verbose part, so its error text is not printed
// twice.
AdbCommandResult AdbDeviceDeployer::run(const Platform::ProcessRequest& request, const ProgressSink& progress,
    bool reportTimeout)
{
    const AdbCommandResult result = Platform::ProcessRunner::Run(request);
    if (!result.Started) {
        progress(QStringLiteral("Error executing ADB command: ") + result.Error);
        return result;
    }
    if (result.TimedOut && reportTimeout)
        progress(QStringLiteral("Command timed out: ") + describe(request) + QStringLiteral(" (")
            + stoppedAfter(request.Timeout) + QLatin1Char(')'));
    if (m_verbose) {
        if (!result.Output.isEmpty())
            progress(QStringLiteral("Output:\n") + result.Output);
        if (!result.Error.isEmpty())
            progress(QStringLiteral("Error:\n") + result.Error);
    }
    return result;
}

// Passes the text as CommandLine rather than as Arguments, so the operator's own quoting is kept.
// No serial is added; the text has to name the headset where that matters.
AdbCommandResult AdbDeviceDeployer::ExecuteAdbCommand(const QString& command)
{
    Platform::ProcessRequest bridge = request(TimeLimits().CommandFileLine);
    bridge.CommandLine = withoutAdbPrefix(command);
    return run(bridge, ConsoleProgress());
}

AdbCommandResult AdbDeviceDeployer::ExecuteAdbArguments(const QStringList& arguments)
{
    return runOnDevice(QString(), arguments, TimeLimits().Command, ConsoleProgress());
}

// "-s" has to stand before the bridge's command: serial X with the arguments shell, ls runs "-s X
// shell ls". An empty serial adds nothing and leaves the choice of device to the bridge.
AdbCommandResult AdbDeviceDeployer::runOnDevice(const QString& serial, const QStringList& arguments,
    std::chrono::milliseconds limit, const ProgressSink& progress)
{
    Platform::ProcessRequest bridge = request(limit);
    bridge.Arguments = serial.isEmpty() ? arguments : QStringList {QStringLiteral("-s"), serial} + arguments;
    return run(bridge, progress);
}

// The bridge joins the words after "shell" into one line that the device's shell reads again. A
// word that may hold special characters must therefore be quoted by the caller, as GetPackageList
// does with package names.
AdbCommandResult AdbDeviceDeployer::runShell(const QString& serial, const QStringList& words,
    std::chrono::milliseconds limit)
{
    return runOnDevice(serial, QStringList {QStringLiteral("shell")} + words, limit, ConsoleProgress());
}

// ---------------------------------------------------------------------------------------
// Headset and package listing

// What a command that was ended at its limit printed is not trusted: a half-written listing
// would pass for a whole one.
QList<AdbDeviceInfo> AdbDeviceDeployer::GetDevices()
{
    // Listing limits the first command and Query each headset's address query, so the longest wait
    // grows with the number of headsets.
    const AdbTimeLimits limits = TimeLimits();
    const AdbCommandResult listing
        = runOnDevice(QString(), {QStringLiteral("devices"), QStringLiteral("-l")}, limits.Listing, ConsoleProgress());
    if (listing.TimedOut)
        return {};
    QList<AdbDeviceInfo> devices = AdbListing::ParseDevices(listing.Output);
    // Every headset is asked, whether or not another one answered: they hang one by one.
    for (AdbDeviceInfo& device : devices) {
        const AdbCommandResult addresses = runShell(device.Serial,
            {QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("show"), QStringLiteral("wlan0")}, limits.Query);
        // The address matters beyond display: Deploy names the marker after it, and a headset
        // without one is deployed in full each time.
        if (!addresses.TimedOut)
            device.Mac = AdbListing::ParseMacAddress(addresses.Output);
    }
    return devices;
}

QStringList AdbDeviceDeployer::GetPackageList(const QString& serial)
{
    const std::chrono::milliseconds limit = TimeLimits().Query;
    AdbCommandResult listing = runShell(serial,
        {QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages"), QStringLiteral("-3"), QStringLiteral("-f")},
        limit);
    // "-3" asks for third-party packages only. When that gives nothing, the full list is asked for
    // instead, but not after a timeout, which would only mean waiting a second time.
    if (!listing.TimedOut && isBlank(listing.Output))
        listing = runShell(serial, {QStringLiteral("pm"), QStringLiteral("list"), QStringLiteral("packages"), QStringLiteral("-f")},
            limit);
    if (listing.TimedOut || isBlank(listing.Output))
        return {};

    // Once the headset leaves a question unanswered, it is asked no more: each further
    // question would wait as long.
    bool answering = true;
    QStringList entries;
    for (const QString& name : AdbListing::ParsePackageNames(listing.Output)) {
        QString dump;
        if (answering) {
            const AdbCommandResult result
                = runShell(serial, {QStringLiteral("dumpsys"), QStringLiteral("package"), DeviceShell::Quote(name)}, limit);
            answering = !result.TimedOut;
            if (answering)
                dump = result.Output;
        }
        // A package without an answer still gets its entry, made from an empty dump, so the list
        // does not lose names. Entries have the form name:version.
        entries.append(name + QLatin1Char(':') + AdbListing::ParsePackageVersion(dump));
    }

    // Sorts by the rules of the user's locale, not by character codes; entries that compare equal
    // keep the order of the listing.
    QCollator collator {QLocale()};
    std::stable_sort(entries.begin(), entries.end(),
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return entries;
}

// ---------------------------------------------------------------------------------------
// Markers

QString AdbDeviceDeployer::GetMacFileName(const QString& mac)
{
    // "A1:B2" becomes "a1-b2.txt". Windows does not allow a colon in a file name, and the lower
    // case makes both spellings of an address find the same marker.
    QString name = mac;
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name.toLower() + QStringLiteral(".txt");
}

bool AdbDeviceDeployer::IsDeployed(const QString& mac, const QString& folder)
{
    // Comes before the blank check, so the folder is made even for a headset without an address.
    // It throws DeployException when the folder cannot be made, and Deploy passes that on.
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
    // The time is there for people to read; IsDeployed looks only at whether the file exists.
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
    // A missing file is named in a progress line, whereas an unreadable one gives an empty name
    // without a line.
    if (!QFileInfo::exists(path)) {
        progress(QStringLiteral("APK : ") + path);
        return {};
    }
    // The reader may be one handed in by the caller, so whatever it throws is caught here.
    try {
        return m_packageNameReader(path);
    } catch (...) {
        return {};
    }
}

// True means that the file could be read, not that its commands succeeded: a line that failed or
// timed out does not change the result.
bool AdbDeviceDeployer::ExecuteCommandsFromFile(const QString& serial, const QString& path, const ProgressSink& progress)
{
    return runCommandFile(serial, path, progress).Read;
}

// Read stays false until the whole file is in memory, so a false value means that no command was
// run. After that, a failing line does not stop the ones behind it.
AdbDeviceDeployer::CommandFileRun AdbDeviceDeployer::runCommandFile(const QString& serial, const QString& path,
    const ProgressSink& progress)
{
    CommandFileRun outcome;
    if (!QFileInfo(path).isFile()) {
        progress(QStringLiteral("Error: File '") + path + QStringLiteral("' does not exist."));
        return outcome;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        progress(QStringLiteral("Error while processing command file: ") + file.errorString());
        return outcome;
    }
    const QByteArray bytes = file.readAll();
    // readAll gives what it had read so far when an error occurs. Without this check the first
    // part of a file would run as if it were the whole.
    if (file.error() != QFileDevice::NoError) {
        progress(QStringLiteral("Error while processing command file: ") + file.errorString());
        return outcome;
    }
    outcome.Read = true;
    QString text = QString::fromUtf8(bytes);
    // Editors on Windows like to start the file with a byte-order mark.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QStringList commands;
    // Windows, Unix and lone "\r" line ends are accepted. Blank lines and "#" lines are dropped
    // before the counting: a comment, a blank line and two commands are shown as (1/2) and (2/2).
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString command = line.trimmed();
        if (!command.isEmpty() && !command.startsWith(QLatin1Char('#')))
            commands.append(command);
    }

    const std::chrono::milliseconds limit = TimeLimits().CommandFileLine;
    qsizetype counter = 0;
    for (const QString& command : std::as_const(commands)) {
        ++counter;
        progress(QStringLiteral("Executing command (") + QString::number(counter) + QLatin1Char('/')
            + QString::number(commands.size()) + QStringLiteral("): ") + command);

        // The line stays as written, so the serial goes into the environment and not in front as
        // "-s". The bridge reads ANDROID_SERIAL only when the line itself has no "-s", which
        // therefore wins.
        Platform::ProcessRequest bridge = request(limit);
        bridge.CommandLine = withoutAdbPrefix(command);
        // A line that names no headset goes to the one being deployed.
        if (!serial.isEmpty())
            bridge.Environment.insert(QStringLiteral("ANDROID_SERIAL"), serial);
        // The line above already names the command.
        const AdbCommandResult result = run(bridge, progress, false);
        // The timeout is remembered but the loop goes on. This flag is the only trace of it in the
        // outcome, and ExecuteCommandsFromFile does not pass it on.
        if (result.TimedOut) {
            outcome.TimedOut = true;
            progress(QStringLiteral("Error while executing command: ") + stoppedAfter(bridge.Timeout) + QLatin1Char('.'));
        }

        progress(separator());
    }
    return outcome;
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
    // This check comes before any command to the headset. Deleting the marker file is thus enough
    // to have the headset deployed again.
    if (IsDeployed(mac, folder)) {
        if (m_verbose)
            progress(QStringLiteral("Device ") + mac + QStringLiteral(" already deployed."));
        return true;
    }
    if (isBlank(mac))
        progress(QStringLiteral("Device ") + serial
            + QStringLiteral(" has no MAC address: it is deployed in full and gets no marker."));

    FolderDeployment deployment(*this, serial, folder, TimeLimits(), progress);
    // The steps run in the listed order, from making the remote folder to the command file.
    // Stopped is asked before each one, so a stop during one step leaves out all that follow.
    for (const auto step : {&FolderDeployment::MakeRemoteFolder, &FolderDeployment::PushStartupFile,
             &FolderDeployment::DeployPackages, &FolderDeployment::PushContentPackages, &FolderDeployment::PushMaps,
             &FolderDeployment::PushVideos, &FolderDeployment::PushAssetBundles, &FolderDeployment::RunCommandFile}) {
        if (deployment.Stopped())
            break;
        (deployment.*step)();
    }

    // Asked separately from Stopped, since the loop can also run to its end with the deployment
    // incomplete.
    if (!deployment.Complete()) {
        progress(QStringLiteral("Deployment to device ") + serial
            + QStringLiteral(" is incomplete: no marker is written, the next deployment runs in full."));
        return false;
    }
    // The marker comes last because it makes later calls skip this headset. If it cannot be
    // written, the DeployException leaves Deploy although the steps have run, and the next call
    // does them again.
    Deployed(mac, folder);
    return true;
}

} // namespace Ferolin::Kavendrel::Services
