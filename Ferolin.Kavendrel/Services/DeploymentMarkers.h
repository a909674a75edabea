#pragma once

#include <QString>
#include <QStringList>

namespace Ferolin::Kavendrel::Services {

// The deployment markers of an installation folder: the files in its "deploy" folder that
// say a headset has been deployed from it, one per Wi-Fi MAC address
// (AdbDeviceDeployer::GetMacFileName). Removing them makes the next deployment of every
// headset run in full.
class DeploymentMarkers {
public:
    // What one removal did, for the log.
    struct Removal {
        // The marker files removed, as paths.
        QStringList RemovedFiles;
        // The "deploy" folder went too: it held nothing but markers.
        bool FolderRemoved = false;
        // Why a marker or the folder could not be removed; empty when all went.
        QString Error;
    };

    // The folder holding the markers of an installation folder.
    static QString FolderOf(const QString& installationFolder);
    // True for a marker's file name: the MAC address in lower case with "-" for ":", then
    // ".txt"; ".txt" alone is the marker of a headset without a known address.
    static bool IsMarkerName(const QString& fileName);
    // Removes the marker files of the installation folder, then its "deploy" folder when
    // nothing else is left in it. Anything else in "deploy" is not the deployer's and
    // stays. Nothing happens when there is no "deploy" folder or no marker in it.
    static Removal Remove(const QString& installationFolder);
};

} // namespace Ferolin::Kavendrel::Services
