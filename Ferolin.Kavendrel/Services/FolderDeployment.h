#pragma once

#include "Ferolin.Kavendrel/Services/AdbCommandResult.h"
#include "Ferolin.Kavendrel/Services/AdbTimeLimits.h"
#include "Ferolin.Kavendrel/Services/ProgressSink.h"

#include <chrono>

#include <QDir>
#include <QString>
#include <QStringList>

namespace Ferolin::Kavendrel::Services {

class AdbDeviceDeployer;

// One deployment of an installation folder to one headset, as the steps of
// AdbDeviceDeployer::Deploy in their order. Each step collects its files before it sends
// its first command. A bridge command's answer never stops the next step, but a bridge
// that cannot run, a push or an installation that fails makes the deployment incomplete
// (a "Command failed: " line says which). A command ended at its time limit makes it
// incomplete too and stops it: no further command is sent (Stopped), as each would wait
// as long for a headset that no longer answers. A folder that cannot be listed or an
// expansion file without "com." throws DeployException and ends the deployment.
class FolderDeployment {
public:
    FolderDeployment(AdbDeviceDeployer& deployer, QString serial, QString folder, AdbTimeLimits limits,
        ProgressSink progress);

    // "/sdcard/.Ferolin/Contents".
    void MakeRemoteFolder();
    // "init.json", when the folder has one.
    void PushStartupFile();
    // With "apk": uninstalls, expansion files, then installs with their permissions.
    void DeployPackages();
    // With "Contents": every "*.xmpk" below the folder.
    void PushContentPackages();
    // With "map": every "*.zip" directly in the folder.
    void PushMaps();
    // Every "*.mp4" below the folder.
    void PushVideos();
    // With "yoo": every asset bundle's files.
    void PushAssetBundles();
    // "cmd.txt", when the folder has one.
    void RunCommandFile();

    // No step so far lost a file, a package or the bridge.
    bool Complete() const { return m_complete; }
    // A command was ended at its time limit; the steps left send nothing.
    bool Stopped() const { return m_stopped; }

private:
    AdbCommandResult send(const QStringList& arguments, std::chrono::milliseconds limit);
    AdbCommandResult shell(const QStringList& words);
    void makeFolder(const QString& quotedPath);
    void push(const QString& local, const QString& remote);
    void report(const QStringList& arguments, const QString& reason);
    void install(const QString& path, const QString& package);

    AdbDeviceDeployer& m_deployer;
    const QString m_serial;
    const QString m_folder;
    const QDir m_root;
    const AdbTimeLimits m_limits;
    const ProgressSink m_progress;
    bool m_complete = true;
    bool m_stopped = false;
};

} // namespace Ferolin::Kavendrel::Services
