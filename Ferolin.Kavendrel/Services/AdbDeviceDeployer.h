#pragma once

#include "Ferolin.Kavendrel/Platform/ProcessRunner.h"
#include "Ferolin.Kavendrel/Services/AdbCommandResult.h"
#include "Ferolin.Kavendrel/Services/AdbTimeLimits.h"
#include "Ferolin.Kavendrel/Services/IDeviceDeployer.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>

namespace Ferolin::Kavendrel::Services {

class FolderDeployment;

// Drives the attached headsets through the bridge executable: one child process per
// command, each per-device command naming its headset with "-s serial", each ended at its
// time limit (AdbTimeLimits) with a line that names it. Keeps no state between calls, so
// calls may overlap (the headset poll runs beside a deployment).
class AdbDeviceDeployer : public IDeviceDeployer {
public:
    // Gives the package name of an Android package file; throws when it cannot be read.
    using PackageNameReader = std::function<QString(const QString& apkPath)>;

    static constexpr std::chrono::milliseconds DefaultCommandFileLineTimeout = AdbTimeLimits {}.CommandFileLine;

    // adbPath: the bridge executable (tests hand in a fake). packageNameReader: empty uses
    // the package reader; tests hand in their own.
    AdbDeviceDeployer(QString adbPath, bool verbose, PackageNameReader packageNameReader = {});

    // The listing ends at its time limit with no headset; a headset whose "ip addr" ends at
    // its limit is listed without a MAC address.
    QList<AdbDeviceInfo> GetDevices() override;
    // A command that ends at its limit fails the deployment (false, no marker) and no
    // further command goes to the headset, which would leave each one waiting as long;
    // a line of the command file is the exception: the next line runs.
    bool Deploy(const QString& serial, const QString& mac, const QString& folder, const ProgressSink& progress) override;
    // A package list that ends at its limit gives no packages; once a version query ends
    // at its limit, that package and the ones after it are "unknown" without being asked.
    QStringList GetPackageList(const QString& serial) override;

    const QString& AdbPath() const { return m_adbPath; }
    bool Verbose() const { return m_verbose; }

    // The time limits of the bridge commands; a call takes those set when it starts.
    void SetTimeLimits(const AdbTimeLimits& limits);
    AdbTimeLimits TimeLimits() const;

    // A line of a command file ends after this long; the next line then runs. The same as
    // TimeLimits().CommandFileLine.
    void SetCommandFileLineTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds CommandFileLineTimeout() const;

    // Runs one command written as text, as an operator writes it: a leading "adb " (any
    // letter case) is dropped and the rest is passed on as the command line, split by the
    // Windows rules where the system does not take a command line as it is. Never throws:
    // a bridge that cannot be run gives the empty output and the reason as error text.
    // Ends at the limit of a command-file line.
    AdbCommandResult ExecuteAdbCommand(const QString& command);
    // Runs the bridge with these arguments, each passed as one argument; ends at the limit
    // of a short command.
    AdbCommandResult ExecuteAdbArguments(const QStringList& arguments);

    // The marker's file name: the MAC address lower-cased, ":" as "-", then ".txt".
    static QString GetMacFileName(const QString& mac);
    // Whether the folder's marker for the headset exists; creates the "deploy" folder.
    // A blank MAC address never counts as deployed.
    bool IsDeployed(const QString& mac, const QString& folder);
    // Writes the headset's marker (the deployment's local time), replacing an earlier one as
    // a whole. A blank MAC address gets no marker. Throws DeployException when the marker
    // cannot be written; an earlier marker then stays as it was.
    void Deployed(const QString& mac, const QString& folder);

    // Runs the lines of a command file against the headset, with progress lines. Lines
    // run as written; a line that names no device goes to this headset.
    bool ExecuteCommandsFromFile(const QString& serial, const QString& path,
        const ProgressSink& progress = ConsoleProgress());

    // The package name of an Android package file; empty when it is missing or unreadable.
    QString GetApkPackageName(const QString& path, const ProgressSink& progress = ConsoleProgress());

private:
    friend class FolderDeployment;

    // How a command file went: whether it could be read, and whether a line of it had to
    // be ended at its time limit.
    struct CommandFileRun {
        bool Read = false;
        bool TimedOut = false;
    };

    // The bridge as a child process: the program, the caller's standard input and the
    // time limit.
    Platform::ProcessRequest request(std::chrono::milliseconds limit) const;
    // Runs the bridge; the line saying it could not start or, when reportTimeout is set,
    // that it was ended at its limit, and with Verbose its output, go to progress.
    AdbCommandResult run(const Platform::ProcessRequest& request, const ProgressSink& progress, bool reportTimeout = true);
    AdbCommandResult runOnDevice(const QString& serial, const QStringList& arguments, std::chrono::milliseconds limit,
        const ProgressSink& progress);
    AdbCommandResult runShell(const QString& serial, const QStringList& words, std::chrono::milliseconds limit);
    CommandFileRun runCommandFile(const QString& serial, const QString& path, const ProgressSink& progress);

    const QString m_adbPath;
    const bool m_verbose;
    const PackageNameReader m_packageNameReader;
    mutable std::mutex m_limitsMutex;
    AdbTimeLimits m_limits;
};

} // namespace Ferolin::Kavendrel::Services
