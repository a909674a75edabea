#pragma once

#include <QString>

namespace Ferolin::Kavendrel::Services {

// The files and folders of the local development server: the cache that another program
// of the system prepares, and the installation in the content folder.
struct DevServerPaths {
    QString CacheFolder;             // <data folder>/Cache
    QString LibraryFolder;           // <cache>/dll: receives the servers' libraries
    QString CdnFile;                 // <cache>/cdn.txt: the base address of the archive host
    QString DigestFile;              // <cache>/dev.zip.sha256: the archive's SHA-256, when present
    QString ContentFolder;           // the content folder "quick"
    QString DevFolder;               // <content>/dev: the installation
    QString RedisFolder;             // <dev>/redis-server, the redis server's working folder
    QString RedisExecutable;         // its executable
    QString ControlServerFolder;     // <dev>/Ferolin.ControlServer, the control server's working folder
    QString ControlServerExecutable; // its executable

    // The paths of the current profile (the settings' data and content folders).
    static DevServerPaths ForProfile();
    static DevServerPaths Under(const QString& dataFolder, const QString& contentFolder);
};

} // namespace Ferolin::Kavendrel::Services
