#pragma once

#include "Ferolin.Kavendrel/Platform/FolderEventQueue.h"

#include <QString>

#include <functional>
#include <memory>

namespace Ferolin::Kavendrel::Platform {

// One watch of one folder with the system's notifications, run on a thread of its own.
// Made on the owner's thread; Run then reports into the queue it was made with.
class FolderWatchSession {
public:
    virtual ~FolderWatchSession() = default;

    // On the session's thread: sets up the watch, reports Started or StartFailed, then
    // reports changes until the queue is closed and Interrupt was called, or the watch ends.
    virtual void Run() = 0;
    // From the owner's thread, after the queue was closed: makes Run return promptly.
    virtual void Interrupt() = 0;
};

using FolderWatchSessionMaker =
    std::function<std::unique_ptr<FolderWatchSession>(const QString& folder, std::shared_ptr<FolderEventQueue> queue)>;

} // namespace Ferolin::Kavendrel::Platform
