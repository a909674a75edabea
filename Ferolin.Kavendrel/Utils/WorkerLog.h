#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace Ferolin::Kavendrel::Utils {

// Lines that workers write for an object of another thread (a page's log): Write may be
// called from any thread; the lines reach deliver on the owner's thread, in the order
// they were written, a few at a time. Once the owner has called Close, lines are dropped,
// so a worker that outlives its page writes into nothing.
class WorkerLog : public std::enable_shared_from_this<WorkerLog> {
public:
    using DeliverFn = std::function<void(const QStringList& lines)>;

    // deliver runs on owner's thread, as a posted call of owner.
    WorkerLog(QObject* owner, DeliverFn deliver);

    void Write(const QString& line);
    // On the owner's thread: hands over at once what is waiting, so lines written before
    // a worker's result come before whatever the owner does with it.
    void Drain();
    // On the owner's thread, before it goes.
    void Close();

private:
    std::mutex m_mutex;
    QObject* m_owner;
    DeliverFn m_deliver;
    QStringList m_pending;
    bool m_drainPosted = false;
};

} // namespace Ferolin::Kavendrel::Utils
