/*
 * Derives the complete set of development server paths from two root folders by joining text;
 * nothing here looks at the disk or creates a folder.
 */
#include "Ferolin.Kavendrel/Services/DevServerPaths.h"

#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Platform/DevServerPlatform.h"

namespace Ferolin::Kavendrel::Services {
using Platform::DevServerPlatform;

DevServerPaths DevServerPaths::ForProfile()
{
    return Under(Models::SettingData::AppPath(), Models::SettingData::LocalPath());
}

// With the content folder "/c", RedisFolder becomes "/c/dev/redis-server". The installer also
// passes its temporary folder and gets the same layout inside the fresh tree.
DevServerPaths DevServerPaths::Under(const QString& dataFolder, const QString& contentFolder)
{
    DevServerPaths p;
    // The order counts from here on, because later paths are built from fields set before them.
    p.CacheFolder = dataFolder + QStringLiteral("/Cache");
    p.LibraryFolder = p.CacheFolder + QStringLiteral("/dll");
    p.CdnFile = p.CacheFolder + QStringLiteral("/cdn.txt");
    p.DigestFile = p.CacheFolder + QStringLiteral("/dev.zip.sha256");
    p.ContentFolder = contentFolder;
    p.DevFolder = contentFolder + QStringLiteral("/dev");
    p.RedisFolder = p.DevFolder + QStringLiteral("/redis-server");
    p.RedisExecutable = p.RedisFolder + QLatin1Char('/') + DevServerPlatform::RedisExecutableName();
    p.ControlServerFolder = p.DevFolder + QStringLiteral("/Ferolin.ControlServer");
    p.ControlServerExecutable = p.ControlServerFolder + QLatin1Char('/') + DevServerPlatform::ControlServerExecutableName();
    return p;
}

} // namespace Ferolin::Kavendrel::Services
