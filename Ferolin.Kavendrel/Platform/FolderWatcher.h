#pragma once

#include "Ferolin.Kavendrel/Platform/FolderWatchSession.h"
#include "Ferolin.Kavendrel/Platform/IFolderWatcher.h"

#include <memory>
#include <thread>

namespace Ferolin::Kavendrel::Platform {

// The system's watcher: each Start runs a new session of the platform's kind on a thread
// of its own; Stop closes its queue, interrupts it and waits for the thread.
class FolderWatcher final : public IFolderWatcher {
public:
    // Events the owner has not taken yet before the reading thread waits for it.
    static constexpr qsizetype DefaultQueueLimit = 65536;

    explicit FolderWatcher(FolderWatchSessionMaker makeSession, qsizetype queueLimit = DefaultQueueLimit,
        QObject* parent = nullptr);
    ~FolderWatcher() override;

    void Start(const QString& folder) override;
    void Stop() override;
    QString Folder() const override { return m_folder; }

private:
    void deliver(QList<FolderEvent> events);

    FolderWatchSessionMaker m_makeSession;
    qsizetype m_queueLimit;
    QString m_folder;
    std::shared_ptr<FolderEventQueue> m_queue;
    std::unique_ptr<FolderWatchSession> m_session;
    std::thread m_thread;
};

} // namespace Ferolin::Kavendrel::Platform
