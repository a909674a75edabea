/*
 * Chooses the platform's session maker at compile time and hands it to a FolderWatcher, which
 * calls it anew on each Start; other systems stop at the #error.
 */
#include "Ferolin.Kavendrel/Platform/IFolderWatcher.h"

#include "Ferolin.Kavendrel/Platform/FolderWatcher.h"

#if defined(Q_OS_WIN)
#include "Ferolin.Kavendrel/Platform/WindowsWatchSession.h"
#elif defined(Q_OS_LINUX)
#include "Ferolin.Kavendrel/Platform/InotifyWatchSession.h"
#else
#error "No folder watcher for this system"
#endif

namespace Ferolin::Kavendrel::Platform {

std::unique_ptr<IFolderWatcher> CreateSystemFolderWatcher()
{
#if defined(Q_OS_WIN)
    return std::make_unique<FolderWatcher>(&WindowsWatchSession::Make);
#else
    // Only Linux gets here, because of the #error above; another system needs a branch in both
    // conditionals.
    return std::make_unique<FolderWatcher>(&InotifyWatchSession::Make);
#endif
}

} // namespace Ferolin::Kavendrel::Platform
