#pragma once

#include "Ferolin.Kavendrel/Platform/FolderEvent.h"

#include <QObject>

#include <functional>
#include <memory>

namespace Ferolin::Kavendrel::Platform {

// Watches a folder and everything below it: creations, changes, deletions and renames of
// files and folders, including in folders that appear after the start. Setting up the
// watch (a walk of the whole tree) and reading the system's notifications run on a thread
// of the watcher's own, so the caller never waits for a big folder; the events come back
// on the thread the watcher lives in, in the order they happened.
//
// A folder that appears (made, or moved in) is watched from then on. On Linux its watch
// can only begin after it was made, so the entries found in it then are reported as
// created, each once; Windows reports a folder moved in without its entries.
//
// Start and Stop are called on that thread. A handler of EventsArrived may call Start or
// Stop; it must not delete the watcher directly (deleteLater is fine).
class IFolderWatcher : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IFolderWatcher() override = default;

    // Stops an earlier watch, then watches folder. Returns at once; the outcome arrives as
    // the first event, Started or StartFailed.
    virtual void Start(const QString& folder) = 0;
    // Ends the watch: when it returns, no further event of it is delivered, including
    // events that were already on their way. Does nothing when nothing is watched.
    virtual void Stop() = 0;
    // The folder being watched as the events name it (absolute, cleaned); empty after Stop
    // or before the first Start.
    virtual QString Folder() const = 0;

signals:
    // Never empty: what arrived since the last batch, oldest first. A burst comes in a few
    // batches, so a handler can act once per batch rather than once per event.
    void EventsArrived(const QList<Ferolin::Kavendrel::Platform::FolderEvent>& events);
};

// Makes watchers for a user of the watcher, so its tests can hand it fakes.
using FolderWatcherFactory = std::function<std::unique_ptr<IFolderWatcher>()>;

// A watcher of the running system: inotify on Linux, the directory change notifications
// on Windows.
std::unique_ptr<IFolderWatcher> CreateSystemFolderWatcher();

} // namespace Ferolin::Kavendrel::Platform
