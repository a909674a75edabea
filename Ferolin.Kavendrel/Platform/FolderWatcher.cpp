#include "Ferolin.Kavendrel/Platform/FolderWatcher.h"

#include <QDir>

#include <system_error>

namespace Ferolin::Kavendrel::Platform {

FolderWatcher::FolderWatcher(FolderWatchSessionMaker makeSession, qsizetype queueLimit, QObject* parent)
    : IFolderWatcher(parent)
    , m_makeSession(std::move(makeSession))
    , m_queueLimit(queueLimit)
{
}

FolderWatcher::~FolderWatcher()
{
    // Before QObject's destructor: the session's thread must not post to a dying object.
    Stop();
}

void FolderWatcher::Start(const QString& folder)
{
    Stop();
    // Events name the folder as given, made absolute, so a caller can take paths relative
    // to Folder(); links are not resolved, or the names would differ from the caller's.
    m_folder = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
    m_queue = std::make_shared<FolderEventQueue>(
        this, [this](QList<FolderEvent> events) { deliver(std::move(events)); }, m_queueLimit);
    m_session = m_makeSession(m_folder, m_queue);
    try {
        m_thread = std::thread([session = m_session.get()] { session->Run(); });
    } catch (const std::system_error& e) {
        m_session.reset();
        m_queue->Push({FolderEvent::StartFailed(
            m_folder, QStringLiteral("Cannot watch %1: %2").arg(m_folder, QString::fromLocal8Bit(e.what())))});
    }
}

void FolderWatcher::Stop()
{
    if (!m_queue)
        return;
    m_queue->Close();
    if (m_session)
        m_session->Interrupt();
    if (m_thread.joinable())
        m_thread.join();
    m_session.reset();
    m_queue.reset();
    m_folder.clear();
}

void FolderWatcher::deliver(QList<FolderEvent> events)
{
    emit EventsArrived(events);
}

} // namespace Ferolin::Kavendrel::Platform
