#pragma once

#include "Ferolin.Kavendrel/Platform/FolderWatchSession.h"

#include <QList>
#include <QString>

namespace Ferolin::Kavendrel::Platform {

// The Windows watch: one ReadDirectoryChangesW on the folder covers the whole tree,
// including folders made later. A rename arrives as an old-name and a new-name
// notification, next to each other; the two are joined into one rename.
class WindowsWatchSession final : public FolderWatchSession {
public:
    WindowsWatchSession(const QString& folder, std::shared_ptr<FolderEventQueue> queue);
    ~WindowsWatchSession() override;

    static std::unique_ptr<FolderWatchSession> Make(const QString& folder, std::shared_ptr<FolderEventQueue> queue);

    void Run() override;
    void Interrupt() override;

private:
    void parse(const unsigned char* data, unsigned long size);
    void reportPendingOldName();
    void report(const FolderEvent& event);
    void add(FolderEventKind kind, const QString& path, bool isFolder, const QString& oldPath = {});
    void flush();

    QString m_folder;
    std::shared_ptr<FolderEventQueue> m_queue;
    // The event Interrupt sets (a HANDLE).
    void* m_wake = nullptr;
    QString m_pendingOldName;
    QList<FolderEvent> m_batch;
};

} // namespace Ferolin::Kavendrel::Platform
