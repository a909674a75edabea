#include "Ferolin.Kavendrel/Platform/IFolderWatcher.h"

#include "Ferolin.Kavendrel/Platform/FolderWatcher.h"

#if defined(Q_OS_LINUX)
#include "Ferolin.Kavendrel/Platform/InotifyWatchSession.h"
#else
#error "No folder watcher for this system"
#endif

namespace Ferolin::Kavendrel::Platform {

std::unique_ptr<IFolderWatcher> CreateSystemFolderWatcher()
{
    return std::make_unique<FolderWatcher>(&InotifyWatchSession::Make);
}

} // namespace Ferolin::Kavendrel::Platform
