#pragma once

#include "Ferolin.Kavendrel/Platform/ProcessRunner.h"
#include "Ferolin.Kavendrel/Services/AdbCommandResult.h"
#include "Ferolin.Kavendrel/Services/IDeviceDeployer.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>

namespace Ferolin::Kavendrel::Services {

class FolderDeployment;

// Drives the attached headsets through the bridge executable: one child process per
// command, each per-device command naming its headset with "-s serial". Keeps no state
// between calls, so calls may overlap (the headset poll runs beside a deployment).
class AdbDeviceDeployer : public IDeviceDeployer {
public:
    // Gives the package name of an Android package file; throws when it cannot be read.
    using PackageNameReader = std::function<QString(const QString& apkPath)>;

    static constexpr std::chrono::milliseconds DefaultCommandFileLineTimeout = std::chrono::minutes(10);

    // adbPath: the bridge executable (tests hand in a fake). packageNameReader: empty uses
    // the package reader; tests hand in their own.
    AdbDeviceDeployer(QString adbPath, bool verbose, PackageNameReader packageNameReader = {});

    QList<AdbDeviceInfo> GetDevices() override;
    bool Deploy(const QString& serial, const QString& mac, const QString& folder, const ProgressSink& progress) override;
    QStringList GetPackageList(const QString& serial) override;

    const QString& AdbPath() const { return m_adbPath; }
    bool Verbose() const { return m_verbose; }

    // A line of a command file ends after this long; the next line then runs.
    void SetCommandFileLineTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds CommandFileLineTimeout() const;

    // Runs one command written as text, as an operator writes it: a leading "adb " (any
    // letter case) is dropped and the rest is passed on as the command line, split by the
    // Windows rules where the system does not take a command line as it is. Never throws:
    // a bridge that cannot be run gives the empty output and the reason as error text.
    AdbCommandResult ExecuteAdbCommand(const QString& command);
    // Runs the bridge with these arguments, each passed as one argument.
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

    // The bridge as a child process: the program, and the caller's standard input.
    Platform::ProcessRequest request() const;
    // Runs the bridge; the line saying it could not start, and with Verbose its output,
    // go to progress.
    AdbCommandResult run(const Platform::ProcessRequest& request, const ProgressSink& progress);
    AdbCommandResult runOnDevice(const QString& serial, const QStringList& arguments, const ProgressSink& progress);
    AdbCommandResult runShell(const QString& serial, const QStringList& words);

    const QString m_adbPath;
    const bool m_verbose;
    const PackageNameReader m_packageNameReader;
    std::atomic<qint64> m_commandFileLineTimeoutMs;
};

} // namespace Ferolin::Kavendrel::Services
