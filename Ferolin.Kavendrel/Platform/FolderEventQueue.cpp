#include "Ferolin.Kavendrel/Platform/FolderEventQueue.h"

#include <QMetaObject>
#include <QObject>

namespace Ferolin::Kavendrel::Platform {

FolderEventQueue::FolderEventQueue(QObject* context, DeliverFn deliver, qsizetype limit)
    : m_context(context)
    , m_deliver(std::move(deliver))
    , m_limit(qMax<qsizetype>(1, limit))
{
}

bool FolderEventQueue::Push(QList<FolderEvent> events)
{
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [this] { return Closed() || m_pending.size() < m_limit; });
    if (Closed())
        return false;
    for (FolderEvent& event : events) {
        // A file written in many pieces reports a change per piece; while the owner has not
        // taken the last one yet, another line saying the same tells it nothing new.
        if (event.Kind == FolderEventKind::Changed && !m_pending.isEmpty()) {
            const FolderEvent& last = m_pending.constLast();
            if (last.Kind == FolderEventKind::Changed && last.Path == event.Path)
                continue;
        }
        m_pending.append(std::move(event));
    }
    if (!m_drainPosted && !m_pending.isEmpty()) {
        m_drainPosted = true;
        // Posted under the lock: Close() takes it too, so nothing is posted to a context
        // that its owner is about to destroy.
        QMetaObject::invokeMethod(m_context, [self = shared_from_this()] { self->drain(); }, Qt::QueuedConnection);
    }
    return true;
}

void FolderEventQueue::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed.store(true, std::memory_order_release);
        m_pending.clear();
    }
    m_room.notify_all();
}

void FolderEventQueue::drain()
{
    QList<FolderEvent> events;
    {
        std::lock_guard lock(m_mutex);
        m_drainPosted = false;
        if (Closed())
            return;
        events.swap(m_pending);
    }
    m_room.notify_all();
    if (!events.isEmpty())
        m_deliver(std::move(events));
}

} // namespace Ferolin::Kavendrel::Platform
