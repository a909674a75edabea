#include "Ferolin.Kavendrel/Utils/WorkerLog.h"

#include <QMetaObject>

namespace Ferolin::Kavendrel::Utils {

WorkerLog::WorkerLog(QObject* owner, DeliverFn deliver)
    : m_owner(owner)
    , m_deliver(std::move(deliver))
{
}

void WorkerLog::Write(const QString& line)
{
    std::lock_guard lock(m_mutex);
    if (!m_owner)
        return;
    m_pending.append(line);
    if (m_drainPosted)
        return;
    m_drainPosted = true;
    // Posted while the lock holds off Close, so the owner is alive; a call still queued
    // when it goes is dropped with it.
    QMetaObject::invokeMethod(
        m_owner, [self = shared_from_this()] { self->Drain(); }, Qt::QueuedConnection);
}

void WorkerLog::Drain()
{
    QStringList lines;
    {
        std::lock_guard lock(m_mutex);
        lines.swap(m_pending);
        m_drainPosted = false;
        if (!m_owner)
            return;
    }
    if (!lines.isEmpty())
        m_deliver(lines);
}

void WorkerLog::Close()
{
    std::lock_guard lock(m_mutex);
    m_owner = nullptr;
    m_pending.clear();
}

} // namespace Ferolin::Kavendrel::Utils
