#pragma once

#include "Ferolin.Kavendrel/Platform/FolderWatchSession.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

struct inotify_event;

namespace Ferolin::Kavendrel::Platform {

// The Linux watch: inotify watches one folder per watch, so the session walks the tree,
// watches every folder in it and follows folders as they appear, move and disappear.
// A rename arrives as a moved-from and a moved-to event sharing a cookie; the two are
// joined into one rename, and a half without its partner is a move out of or into the tree.
class InotifyWatchSession final : public FolderWatchSession {
public:
    // inotify_add_watch; tests hand in one that fails like a system at its watch limit.
    using AddWatchFn = std::function<int(int inotifyFd, const char* path, std::uint32_t mask)>;

    InotifyWatchSession(const QString& folder, std::shared_ptr<FolderEventQueue> queue, AddWatchFn addWatch = {});
    ~InotifyWatchSession() override;

    static std::unique_ptr<FolderWatchSession> Make(const QString& folder, std::shared_ptr<FolderEventQueue> queue);

    void Run() override;
    void Interrupt() override;

private:
    // Folders that could not be watched during one walk, by the reason.
    struct WalkFailure {
        int Errno = 0;
        QByteArray First;
        int Count = 0;
    };
    struct PendingMove {
        std::uint32_t Cookie = 0;
        QByteArray Path;
        bool IsFolder = false;
    };

    bool setUp();
    // The new or existing watch of folder, or -errno.
    int addWatch(const QByteArray& folder);
    void walk(const QByteArray& folder, bool reportEntries, QList<WalkFailure>& failures);
    void reportFailures(const QList<WalkFailure>& failures);
    void readAvailable();
    void handle(const inotify_event& event);
    void handleMoveTo(const QByteArray& path, std::uint32_t cookie, bool isFolder);
    void watchNewFolder(const QByteArray& folder);
    void resolvePendingMove();
    void rename(const QByteArray& from, const QByteArray& to);
    void forget(const QByteArray& folder);
    void resync(QList<WalkFailure>& failures);
    void end(const QString& message);
    void add(FolderEventKind kind, const QByteArray& path, bool isFolder, const QByteArray& oldPath = {});
    void flush();

    QString m_folder;
    QByteArray m_root;
    std::shared_ptr<FolderEventQueue> m_queue;
    AddWatchFn m_addWatch;
    int m_inotify = -1;
    // Written by Interrupt to wake the reading poll.
    int m_wake = -1;
    int m_wakeError = 0;
    int m_rootWatch = -1;
    std::unordered_map<int, QByteArray> m_folders;
    // Entries a walk of a new folder reported as created; the system's own creation events
    // for them, still queued behind, are dropped, so each creation is told once.
    QSet<QByteArray> m_reportedByWalk;
    std::optional<PendingMove> m_pendingMove;
    QList<FolderEvent> m_batch;
    bool m_ended = false;
};

} // namespace Ferolin::Kavendrel::Platform
