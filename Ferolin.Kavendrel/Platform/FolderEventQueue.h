#pragma once

#include "Ferolin.Kavendrel/Platform/FolderEvent.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace Ferolin::Kavendrel::Platform {

// Hands the events of one watch from the thread that reads them to the thread of the
// watcher, in order. Events that pile up while that thread is busy are delivered together.
class FolderEventQueue : public std::enable_shared_from_this<FolderEventQueue> {
public:
    using DeliverFn = std::function<void(QList<FolderEvent> events)>;

    // deliver runs on context's thread, as a posted event of context: destroying context
    // drops what is on its way. At most limit events wait for it before Push blocks.
    FolderEventQueue(QObject* context, DeliverFn deliver, qsizetype limit);

    // From the reading thread. While limit events are waiting, waits for the owner to take
    // them, so a stalled owner cannot make memory grow without bound: the system's own
    // queue then overflows, and that is reported. False once the queue is closed.
    bool Push(QList<FolderEvent> events);

    // From the owner's thread: nothing more is delivered, and a waiting Push returns.
    void Close();
    bool Closed() const { return m_closed.load(std::memory_order_acquire); }

private:
    void drain();

    QObject* m_context;
    DeliverFn m_deliver;
    const qsizetype m_limit;
    std::mutex m_mutex;
    std::condition_variable m_room;
    QList<FolderEvent> m_pending;
    bool m_drainPosted = false;
    std::atomic<bool> m_closed = false;
};

} // namespace Ferolin::Kavendrel::Platform
