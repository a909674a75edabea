/*
 * Sends the contents of one local folder to one device through the adb bridge, each kind of file
 * to its own place there. The public methods are the separate steps, and apart from reading
 * package names and running the command file they reach the device through send. The steps share
 * two flags: m_complete falls to false when something did not arrive, and m_stopped, set by the
 * first command that times out, turns each later send into nothing. A folder that cannot be
 * listed, or an expansion file that names no package, throws a DeployException instead.
 */
#include "Ferolin.Kavendrel/Services/FolderDeployment.h"

#include "Ferolin.Kavendrel/Platform/DeviceShell.h"
#include "Ferolin.Kavendrel/Services/AdbDeviceDeployer.h"
#include "Ferolin.Kavendrel/Services/DeployException.h"

#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

#include <filesystem>
#include <system_error>
#include <utility>

namespace Ferolin::Kavendrel::Services {

using Platform::DeviceShell;

namespace {

// Holds no character that is special to a shell, so fixed paths below it go to the device
// unquoted. A path that contains a local name passes through DeviceShell::Quote before it enters a
// shell command.
const QString RemoteRoot = QStringLiteral("/sdcard/.Ferolin");

// Packages for which install sends additional commands. They are compared exactly, letter case
// included: the two names also differ in "zantor" and "Zantor".
const QStringList DaemonPackages = {
    QStringLiteral("com.zantor.Ferolin.DaemonPico"),
    QStringLiteral("com.Zantor.Ferolin.Daemon"),
};

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Android's rule for a package name: two or more dot-separated segments, each a letter
// followed by letters, digits or underscores.
bool isValidPackageName(const QString& name)
{
    // "com.a.b_2" passes; "app" has only one segment and "com.2a" has a segment that begins with a
    // digit, so both are refused.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_]*)+$"));
    return pattern.match(name).hasMatch();
}

// For messages only: the arguments are joined without quotes, so the text does not show where one
// that contains a blank ends.
QString describeCommand(const QStringList& arguments)
{
    return QStringLiteral("adb ") + arguments.join(QLatin1Char(' '));
}

QString firstLine(const QString& text)
{
    // Splitting at either character handles "\r\n" as well, since the empty piece between the two
    // is skipped. "\r\n  error: x \r\n" gives "error: x".
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (!isBlank(line))
            return line.trimmed();
    }
    return {};
}

QString exitReason(const AdbCommandResult& result)
{
    QString reason = QStringLiteral("exit code ") + QString::number(result.ExitCode);
    // The error stream is preferred, and the output serves only when that stream is empty. A
    // result with code 1 may read "exit code 1: error: device offline".
    const QString detail = firstLine(result.Error.isEmpty() ? result.Output : result.Error);
    if (!detail.isEmpty())
        reason += QStringLiteral(": ") + detail;
    return reason;
}

// File-name patterns follow the system's own file search: letter case counts except on Windows.
QDir::Filters searchFilters(QDir::Filters kind)
{
    // Without QDir::Hidden, files whose names begin with a dot would be left out on Unix-like
    // systems and not be sent.
    QDir::Filters filters = kind | QDir::Hidden | QDir::NoDotAndDotDot;
#ifndef Q_OS_WIN
    filters |= QDir::CaseSensitive;
#endif
    return filters;
}

// QDir lists a folder it cannot open as an empty one, and its permission checks say
// nothing for root or about a process out of file handles: the folder is opened for real
// first, so a folder that cannot be listed fails instead of quietly sending nothing.
QDir openFolder(const QString& path)
{
    std::error_code error;
    // The iterator is never advanced; constructing it is the whole test.
    const std::filesystem::directory_iterator probe(std::filesystem::path(path.toStdU16String()), error);
    if (error)
        throw DeployException(QStringLiteral("Cannot list the folder '") + QDir::toNativeSeparators(path)
            + QStringLiteral("': ") + QString::fromLocal8Bit(error.message()) + QLatin1Char('.'));
    return QDir(path);
}

// Lists a folder's own matches before those of its subfolders, sorted by name at each level, so
// files go out in the same order on each run. All levels append to the same list, and one folder
// that cannot be listed ends the whole search with an exception.
void collectFiles(const QString& folder, const QString& pattern, bool recursive, QStringList& found)
{
    const QDir dir = openFolder(folder);
    const QFileInfoList files = dir.entryInfoList({pattern}, searchFilters(QDir::Files), QDir::Name);
    for (const QFileInfo& file : files)
        found.append(file.absoluteFilePath());
    if (!recursive)
        return;
    // Linked folders are not followed: a link back up the tree would never end.
    const QFileInfoList folders = dir.entryInfoList(searchFilters(QDir::Dirs | QDir::NoSymLinks), QDir::Name);
    for (const QFileInfo& sub : folders)
        collectFiles(sub.absoluteFilePath(), pattern, true, found);
}

QStringList findFiles(const QString& folder, const QString& pattern, bool recursive)
{
    QStringList found;
    collectFiles(folder, pattern, recursive, found);
    return found;
}

QStringList findFolders(const QString& folder)
{
    QStringList found;
    // Linked folders are included here, unlike in collectFiles: this search goes one level deep
    // and cannot run in circles.
    const QFileInfoList folders = openFolder(folder).entryInfoList(searchFilters(QDir::Dirs), QDir::Name);
    for (const QFileInfo& sub : folders)
        found.append(sub.absoluteFilePath());
    return found;
}

bool isFolder(const QString& folder, const QString& name)
{
    return QFileInfo(QDir(folder).filePath(name)).isDir();
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The package an expansion file belongs to: its name from "com." up to the extension.
// Whatever the name holds, it reaches the headset's shell as one quoted word and the
// bridge as one argument, so nothing more is asked of it.
QString expansionFilePackage(const QString& path)
{
    const QString name = fileName(path);
    const qsizetype start = name.indexOf(QStringLiteral("com."));
    if (start < 0)
        throw DeployException(QStringLiteral("The expansion file '") + QDir::toNativeSeparators(path)
            + QStringLiteral("' does not name its package (no \"com.\" in its name)."));
    // For "main.12.com.a.b.obb", "com." starts at 8 and the last dot is at 15, so the 7 characters
    // "com.a.b" are taken.
    return name.mid(start, name.lastIndexOf(QLatin1Char('.')) - start);
}

// The package manager's "Failure [...]" answer, wherever the bridge put it; empty when none.
QString installFailure(const AdbCommandResult& result)
{
    // Words before the answer on the same line are dropped: "abc Failure [X]" gives "Failure [X]".
    for (const QString* text : {&result.Output, &result.Error}) {
        const qsizetype at = text->indexOf(QLatin1String("Failure ["));
        if (at >= 0)
            return firstLine(text->mid(at));
    }
    return {};
}

} // namespace

// m_root is made from the member m_folder, because the parameter has been moved from by then. This
// needs m_folder to be declared before m_root in the class.
FolderDeployment::FolderDeployment(AdbDeviceDeployer& deployer, QString serial, QString folder, AdbTimeLimits limits,
    ProgressSink progress)
    : m_deployer(deployer)
    , m_serial(std::move(serial))
    , m_folder(std::move(folder))
    , m_root(m_folder)
    , m_limits(limits)
    , m_progress(std::move(progress))
{
}

// Every command runs whatever the bridge answers; only these outcomes make the deployment
// incomplete: the bridge could not run, a command did not end in time, or a file or
// package did not arrive. Once stopped, a command is not sent and gives a result that
// did not start.
AdbCommandResult FolderDeployment::send(const QStringList& arguments, std::chrono::milliseconds limit)
{
    if (m_stopped)
        return {};
    const AdbCommandResult result = m_deployer.runOnDevice(m_serial, arguments, limit, m_progress);
    // An exit code other than 0 is not judged here: push and install report it, while shell leaves
    // it alone.
    if (!result.Started)
        m_complete = false;
    // Only a timeout stops the rest, so a device that hangs costs one time limit and not one for
    // each remaining command.
    if (result.TimedOut) {
        m_complete = false;
        m_stopped = true;
        m_progress(QStringLiteral("Device ") + m_serial
            + QStringLiteral(" did not answer in time: its remaining commands are not sent."));
    }
    return result;
}

// adb joins the words into one line for the device's shell, so a word with blanks or special
// characters must arrive here already quoted.
AdbCommandResult FolderDeployment::shell(const QStringList& words)
{
    return send(QStringList {QStringLiteral("shell")} + words, m_limits.Command);
}

void FolderDeployment::makeFolder(const QString& quotedPath)
{
    shell({QStringLiteral("mkdir"), QStringLiteral("-p"), quotedPath});
}

void FolderDeployment::report(const QStringList& arguments, const QString& reason)
{
    m_complete = false;
    m_progress(QStringLiteral("Command failed: ") + describeCommand(arguments) + QStringLiteral(" (") + reason
        + QStringLiteral(")"));
}

void FolderDeployment::push(const QString& local, const QString& remote)
{
    const QStringList arguments {QStringLiteral("push"), QDir::toNativeSeparators(local), remote};
    const AdbCommandResult result = send(arguments, m_limits.Transfer(QFileInfo(local).size()));
    // The other outcomes were dealt with in send. After a stop the result counts as not started,
    // so the remaining files do not each add a message.
    if (result.Started && !result.TimedOut && !result.Succeeded())
        report(arguments, exitReason(result));
}

void FolderDeployment::MakeRemoteFolder()
{
    makeFolder(RemoteRoot + QStringLiteral("/Contents"));
}

void FolderDeployment::PushStartupFile()
{
    const QString initJson = m_root.filePath(QStringLiteral("init.json"));
    if (QFileInfo(initJson).isFile())
        push(initJson, RemoteRoot + QStringLiteral("/init.json"));
}

// Works in rounds over all packages: names are read, old versions uninstalled, expansion files
// sent, and new versions installed last. Uninstalling has to precede the expansion files, because
// Android deletes a package's obb folder together with the package.
void FolderDeployment::DeployPackages()
{
    if (!isFolder(m_folder, QStringLiteral("apk")))
        return;
    const QString apkFolder = m_root.filePath(QStringLiteral("apk"));
    struct PackageFile {
        QString Path;
        QString Package; // empty when it cannot be used in a command
    };
    QList<PackageFile> packageFiles;
    for (const QString& path : findFiles(apkFolder, QStringLiteral("*.apk"), true)) {
        QString package = m_deployer.GetApkPackageName(path, m_progress);
        if (package.isEmpty()) {
            m_progress(QStringLiteral("Package name of '") + QDir::toNativeSeparators(path)
                + QStringLiteral("' cannot be read: it is installed without uninstall and permissions."));
        } else if (!isValidPackageName(package)) {
            m_progress(QStringLiteral("Package name '") + package + QStringLiteral("' of '")
                + QDir::toNativeSeparators(path)
                + QStringLiteral("' is not a valid package name: it is installed without uninstall and permissions."));
            package.clear();
        }
        packageFiles.append({path, package});
    }

    for (const PackageFile& file : std::as_const(packageFiles)) {
        if (!file.Package.isEmpty())
            send({QStringLiteral("uninstall"), file.Package}, m_limits.Command);
    }

    for (const QString& path : findFiles(apkFolder, QStringLiteral("*.obb"), true)) {
        const QString package = expansionFilePackage(path);
        const QString remote = QStringLiteral("/sdcard/Android/obb/") + package;
        // Quoted for mkdir, which passes through the device's shell, but bare for push, where adb
        // takes the path as it stands. The push names the folder only, so the file keeps its own
        // name there.
        makeFolder(DeviceShell::Quote(remote));
        push(path, remote);
    }

    for (const PackageFile& file : std::as_const(packageFiles))
        install(file.Path, file.Package);
}

// A failed push does not end the method: the install command is sent all the same and reports for
// itself, so one file can cause two messages.
void FolderDeployment::install(const QString& path, const QString& packageName)
{
    const QString remote = QStringLiteral("/data/local/tmp/") + fileName(path);
    push(path, remote);

    const QStringList command {QStringLiteral("shell"), QStringLiteral("pm"), QStringLiteral("install"),
        QStringLiteral("-r"), DeviceShell::Quote(remote)};
    // Uses the limit for a transfer of this size, since installing a larger package takes longer
    // too.
    const AdbCommandResult installed = send(command, m_limits.Transfer(QFileInfo(path).size()));
    // Older bridges end "adb shell" with 0 whatever the headset's command gave.
    if (installed.Started && !installed.TimedOut) {
        // The package manager's text goes before the exit code because it names a cause.
        const QString failure = installFailure(installed);
        if (!failure.isEmpty())
            report(command, failure);
        else if (!installed.Succeeded())
            report(command, exitReason(installed));
    }

    if (packageName.isEmpty())
        return;
    const QString package = DeviceShell::Quote(packageName);
    // This access is not an ordinary permission that "pm grant" can give, so it is set through
    // appops.
    shell({QStringLiteral("appops"), QStringLiteral("set"), QStringLiteral("--uid"), package,
        QStringLiteral("MANAGE_EXTERNAL_STORAGE"), QStringLiteral("allow")});
    const auto grant = [&](const char* permission) {
        shell({QStringLiteral("pm"), QStringLiteral("grant"), package,
            QStringLiteral("android.permission.") + QLatin1String(permission)});
    };
    grant("READ_EXTERNAL_STORAGE");
    grant("WRITE_EXTERNAL_STORAGE");
    // Compares the bare name; package already carries the shell's quoting and would not match.
    if (DaemonPackages.contains(packageName)) {
        grant("ACCESS_FINE_LOCATION");
        grant("ACCESS_COARSE_LOCATION");
        grant("POST_NOTIFICATIONS");
        // Each "-e" takes a key and a string, so the service receives act = set_home and home =
        // the package.
        shell({QStringLiteral("am"), QStringLiteral("startservice"), QStringLiteral("-a"),
            QStringLiteral("com.pvr.tobservice.remoteservice"), QStringLiteral("-e"), QStringLiteral("act"),
            QStringLiteral("set_home"), QStringLiteral("-e"), QStringLiteral("home"), package});
    }
}

void FolderDeployment::PushContentPackages()
{
    // The folder "Contents" only switches this step on. The search starts one level higher, so
    // packages lying beside it are sent as well, all into one flat remote folder.
    if (!isFolder(m_folder, QStringLiteral("Contents")))
        return;
    for (const QString& path : findFiles(m_folder, QStringLiteral("*.xmpk"), true))
        push(path, RemoteRoot + QStringLiteral("/Contents/") + fileName(path));
}

void FolderDeployment::PushMaps()
{
    // Here too the folder is only the switch: the archives are taken from the top of the
    // deployment folder, without its subfolders.
    if (!isFolder(m_folder, QStringLiteral("map")))
        return;
    for (const QString& path : findFiles(m_folder, QStringLiteral("*.zip"), false)) {
        // "mkdir -p" accepts a folder that exists, so repeating it does no harm, and without an
        // archive no folder is made.
        makeFolder(QStringLiteral("/sdcard/maps"));
        push(path, QStringLiteral("/sdcard/maps/") + fileName(path));
    }
}

void FolderDeployment::PushVideos()
{
    // No folder switches this step on: videos from all levels go straight to the top of the shared
    // storage.
    for (const QString& path : findFiles(m_folder, QStringLiteral("*.mp4"), true))
        push(path, QStringLiteral("/sdcard/") + fileName(path));
}

void FolderDeployment::PushAssetBundles()
{
    if (!isFolder(m_folder, QStringLiteral("yoo")))
        return;
    struct Bundle {
        QString Name;
        QStringList Files;
    };
    // All bundle folders are searched before the first command, so one that cannot be listed
    // throws before this step has sent anything.
    QList<Bundle> bundles;
    for (const QString& bundleFolder : findFolders(m_root.filePath(QStringLiteral("yoo")))) {
        Bundle bundle {fileName(bundleFolder), {}};
        // One search for each extension fixes the order of sending within a bundle: ".bundle"
        // files first, ".hash" files last.
        for (const char* extension : {".bundle", ".version", ".bytes", ".hash"})
            bundle.Files += findFiles(bundleFolder, QStringLiteral("*") + QLatin1String(extension), true);
        bundles.append(bundle);
    }
    for (const Bundle& bundle : std::as_const(bundles)) {
        const QString remote = RemoteRoot + QStringLiteral("/yoo/") + bundle.Name;
        makeFolder(DeviceShell::Quote(remote));
        // Subfolders inside a bundle are dropped: "yoo/A/v1/x.bytes" arrives as "yoo/A/x.bytes"
        // below the remote root.
        for (const QString& path : bundle.Files)
            push(path, remote + QLatin1Char('/') + fileName(path));
    }
}

void FolderDeployment::RunCommandFile()
{
    const QString commandFile = m_root.filePath(QStringLiteral("cmd.txt"));
    // Goes to the deployer directly and not through send, and of its outcomes only a timeout
    // counts against the deployment. The order of the && matters: without a "cmd.txt" nothing is
    // run.
    if (QFileInfo(commandFile).isFile() && m_deployer.runCommandFile(m_serial, commandFile, m_progress).TimedOut)
        m_complete = false;
}

} // namespace Ferolin::Kavendrel::Services
