#include "Ferolin.Kavendrel/Platform/InotifyWatchSession.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Ferolin::Kavendrel::Platform {
namespace {

// Changes of names, sizes and write times, as on Windows; a folder's own deletion or move
// is seen on the root only, the others through their parents.
constexpr std::uint32_t WatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// The two halves of a rename are queued by one system call, but a read can fall between
// them. How long to wait for the second half before taking the first for a move out.
constexpr int MovePartnerWaitMs = 100;

// Events handed over at once while a walk of a big new folder reports its entries.
constexpr qsizetype BatchLimit = 4096;

QByteArray join(const QByteArray& folder, const char* name)
{
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    return path += name;
}

bool isSameOrBelow(const QByteArray& path, const QByteArray& folder)
{
    return path.startsWith(folder) && (path.size() == folder.size() || path.at(folder.size()) == '/');
}

QString reason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("the system's limit of watched folders is reached (fs.inotify.max_user_watches)");
    case EMFILE:
        return QStringLiteral("the system's limit of folder watchers is reached (fs.inotify.max_user_instances)");
    default:
        return qt_error_string(error);
    }
}

} // namespace

InotifyWatchSession::InotifyWatchSession(
    const QString& folder, std::shared_ptr<FolderEventQueue> queue, AddWatchFn addWatch)
    : m_folder(folder)
    , m_root(QFile::encodeName(folder))
    , m_queue(std::move(queue))
    , m_addWatch(addWatch ? std::move(addWatch) : AddWatchFn(&inotify_add_watch))
    , m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_wakeError(m_wake < 0 ? errno : 0)
{
}

InotifyWatchSession::~InotifyWatchSession()
{
    if (m_inotify >= 0)
        close(m_inotify);
    if (m_wake >= 0)
        close(m_wake);
}

std::unique_ptr<FolderWatchSession> InotifyWatchSession::Make(
    const QString& folder, std::shared_ptr<FolderEventQueue> queue)
{
    return std::make_unique<InotifyWatchSession>(folder, std::move(queue));
}

void InotifyWatchSession::Interrupt()
{
    const std::uint64_t one = 1;
    if (m_wake >= 0)
        [[maybe_unused]] const auto written = write(m_wake, &one, sizeof one);
}

void InotifyWatchSession::Run()
{
    if (!setUp()) {
        flush();
        return;
    }
    while (!m_ended && !m_queue->Closed()) {
        pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = poll(fds, 2, m_pendingMove ? MovePartnerWaitMs : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            end(QStringLiteral("Waiting for changes in %1 failed: %2").arg(m_folder, qt_error_string(errno)));
            break;
        }
        if (fds[1].revents != 0)
            break;
        if (ready == 0)
            resolvePendingMove();
        else
            readAvailable();
        flush();
    }
}

bool InotifyWatchSession::setUp()
{
    auto fail = [this](const QString& message) {
        m_batch.append(FolderEvent::StartFailed(m_folder, message));
        return false;
    };
    if (m_folder.isEmpty())
        return fail(QStringLiteral("No folder to watch."));
    if (m_wake < 0)
        return fail(QStringLiteral("Cannot watch %1: %2").arg(m_folder, qt_error_string(m_wakeError)));
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return fail(QStringLiteral("Cannot watch %1: %2").arg(m_folder, reason(errno)));
    m_rootWatch = addWatch(m_root);
    if (m_rootWatch < 0)
        return fail(QStringLiteral("Cannot watch %1: %2").arg(m_folder, reason(-m_rootWatch)));

    QList<WalkFailure> failures;
    walk(m_root, false, failures);
    if (m_queue->Closed())
        return false;
    m_batch.append(FolderEvent::Started(m_folder));
    reportFailures(failures);
    flush();
    return true;
}

int InotifyWatchSession::addWatch(const QByteArray& folder)
{
    // The root may be a link to the folder; below it, links are entries, not folders to
    // enter, so a link can never lead the walk in circles or out of the tree.
    const std::uint32_t mask = WatchMask | (folder == m_root ? 0 : IN_DONT_FOLLOW);
    const int watch = m_addWatch(m_inotify, folder.constData(), mask);
    if (watch < 0)
        return -errno;
    m_folders[watch] = folder;
    return watch;
}

void InotifyWatchSession::walk(const QByteArray& folder, bool reportEntries, QList<WalkFailure>& failures)
{
    auto fail = [&failures](int error, const QByteArray& path) {
        // Gone or replaced by a file meanwhile: its parent reports that.
        if (error == ENOENT || error == ENOTDIR)
            return;
        for (WalkFailure& failure : failures) {
            if (failure.Errno == error) {
                ++failure.Count;
                return;
            }
        }
        failures.append(WalkFailure {error, path, 1});
    };

    // The watch comes before the listing: an entry made in between is both listed and
    // reported by the system, and m_reportedByWalk drops the second report.
    std::vector<QByteArray> pending {folder};
    while (!pending.empty() && !m_queue->Closed()) {
        const QByteArray dir = std::move(pending.back());
        pending.pop_back();
        const int watch = addWatch(dir);
        if (watch == -ENOENT || watch == -ENOTDIR)
            continue;
        if (watch < 0)
            fail(-watch, dir);
        const int fd = open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (dir == m_root ? 0 : O_NOFOLLOW));
        DIR* listing = fd >= 0 ? fdopendir(fd) : nullptr;
        if (listing == nullptr) {
            const int error = errno;
            if (fd >= 0)
                close(fd);
            if (watch >= 0)
                fail(error, dir);
            continue;
        }
        while (const dirent* entry = readdir(listing)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat status {};
                isFolder = fstatat(dirfd(listing), name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
            }
            const QByteArray child = join(dir, name);
            if (reportEntries) {
                add(FolderEventKind::Created, child, isFolder);
                m_reportedByWalk.insert(child);
            }
            if (isFolder)
                pending.push_back(child);
        }
        closedir(listing);
    }
}

void InotifyWatchSession::reportFailures(const QList<WalkFailure>& failures)
{
    for (const WalkFailure& failure : failures) {
        const QString path = QFile::decodeName(failure.First);
        m_batch.append(FolderEvent::Error(path,
            failure.Count == 1
                ? QStringLiteral("Cannot watch %1: %2. Changes in it are not seen.").arg(path, reason(failure.Errno))
                : QStringLiteral("Cannot watch %1 and %2 other folders: %3. Changes in them are not seen.")
                      .arg(path, QString::number(failure.Count - 1), reason(failure.Errno))));
    }
}

void InotifyWatchSession::readAvailable()
{
    alignas(inotify_event) char buffer[64 * 1024];
    while (!m_ended && !m_queue->Closed()) {
        const ssize_t size = read(m_inotify, buffer, sizeof buffer);
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0 && errno != EAGAIN) {
            end(QStringLiteral("Reading the changes in %1 failed: %2").arg(m_folder, qt_error_string(errno)));
            return;
        }
        if (size <= 0) {
            // Everything the system queued is read, so every creation a walk may have
            // reported twice has been seen.
            m_reportedByWalk.clear();
            return;
        }
        for (const char* at = buffer; at < buffer + size && !m_ended;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            handle(*event);
            at += sizeof(inotify_event) + event->len;
        }
        flush();
    }
}

void InotifyWatchSession::handle(const inotify_event& event)
{
    if (event.mask & IN_Q_OVERFLOW) {
        resolvePendingMove();
        // Watching again comes first, so that whoever reads the report can rely on it.
        QList<WalkFailure> failures;
        resync(failures);
        if (m_ended)
            return;
        m_batch.append(FolderEvent::Overflow(m_folder));
        reportFailures(failures);
        return;
    }
    // Anything but its partner means the moved entry left the tree, and a folder that left
    // must be forgotten before its watch's later events are taken for changes here.
    if (m_pendingMove && !((event.mask & IN_MOVED_TO) && event.cookie == m_pendingMove->Cookie))
        resolvePendingMove();
    const auto found = m_folders.find(event.wd);
    if (found == m_folders.end())
        return; // a watch given up already; its last events still come in
    const QByteArray folder = found->second;

    if (event.wd == m_rootWatch && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
        if (event.mask & IN_DELETE_SELF)
            end(QStringLiteral("The watched folder was deleted: %1").arg(m_folder));
        else if (event.mask & IN_MOVE_SELF)
            end(QStringLiteral("The watched folder was moved or renamed: %1").arg(m_folder));
        else if (event.mask & IN_UNMOUNT)
            end(QStringLiteral("The file system of the watched folder was unmounted: %1").arg(m_folder));
        else
            end(QStringLiteral("The system stopped watching %1.").arg(m_folder));
        return;
    }
    if (event.mask & IN_IGNORED) {
        m_folders.erase(found);
        return;
    }
    if (event.mask & IN_UNMOUNT) {
        const QString path = QFile::decodeName(folder);
        m_batch.append(FolderEvent::Error(
            path, QStringLiteral("The file system of %1 was unmounted: changes in it are not seen.").arg(path)));
        return;
    }
    // A sub-folder's own deletion or move: its parent reports it with the name.
    if (event.len == 0 || event.name[0] == '\0')
        return;

    const QByteArray path = join(folder, event.name);
    const bool isFolder = (event.mask & IN_ISDIR) != 0;

    if (event.mask & IN_CREATE) {
        if (m_reportedByWalk.remove(path))
            return;
        add(FolderEventKind::Created, path, isFolder);
        if (isFolder)
            watchNewFolder(path);
    } else if (event.mask & IN_DELETE) {
        m_reportedByWalk.remove(path);
        add(FolderEventKind::Deleted, path, isFolder);
    } else if (event.mask & (IN_MODIFY | IN_ATTRIB)) {
        add(FolderEventKind::Changed, path, isFolder);
    } else if (event.mask & IN_MOVED_FROM) {
        m_reportedByWalk.remove(path);
        m_pendingMove = PendingMove {event.cookie, path, isFolder};
    } else if (event.mask & IN_MOVED_TO) {
        handleMoveTo(path, event.cookie, isFolder);
    }
}

void InotifyWatchSession::handleMoveTo(const QByteArray& path, std::uint32_t cookie, bool isFolder)
{
    if (m_pendingMove && m_pendingMove->Cookie == cookie) {
        const PendingMove from = *std::exchange(m_pendingMove, std::nullopt);
        add(FolderEventKind::Renamed, path, isFolder, from.Path);
        if (isFolder)
            rename(from.Path, path);
        return;
    }
    // Moved in from outside the tree.
    add(FolderEventKind::Created, path, isFolder);
    if (isFolder)
        watchNewFolder(path);
}

void InotifyWatchSession::watchNewFolder(const QByteArray& folder)
{
    // Its entries were made before its watch existed, or came with it: the walk lists them.
    QList<WalkFailure> failures;
    walk(folder, true, failures);
    reportFailures(failures);
}

void InotifyWatchSession::resolvePendingMove()
{
    if (!m_pendingMove)
        return;
    const PendingMove from = *std::exchange(m_pendingMove, std::nullopt);
    add(FolderEventKind::Deleted, from.Path, from.IsFolder);
    if (from.IsFolder)
        forget(from.Path);
}

void InotifyWatchSession::rename(const QByteArray& from, const QByteArray& to)
{
    bool watched = false;
    for (auto& [watch, path] : m_folders) {
        if (isSameOrBelow(path, from)) {
            watched = watched || path.size() == from.size();
            path = to + path.mid(from.size());
        }
    }
    // Renamed before its creation was handled: nothing below it is watched yet.
    if (!watched)
        watchNewFolder(to);
}

void InotifyWatchSession::forget(const QByteArray& folder)
{
    // Moved out of the tree: what happens there is no longer ours to report.
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (isSameOrBelow(it->second, folder)) {
            inotify_rm_watch(m_inotify, it->first);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
}

void InotifyWatchSession::resync(QList<WalkFailure>& failures)
{
    // Lost events may have made, moved or removed folders: watch the tree as it is now.
    // Adding a watch to a folder watched already gives its old watch back.
    const auto before = std::exchange(m_folders, {});
    m_reportedByWalk.clear();
    m_rootWatch = addWatch(m_root);
    if (m_rootWatch < 0) {
        end(QStringLiteral("The watched folder can no longer be watched: %1: %2").arg(m_folder, reason(-m_rootWatch)));
        return;
    }
    walk(m_root, false, failures);
    for (const auto& [watch, path] : before) {
        if (m_folders.find(watch) == m_folders.end())
            inotify_rm_watch(m_inotify, watch);
    }
}

void InotifyWatchSession::end(const QString& message)
{
    m_batch.append(FolderEvent::Error(m_folder, message, true));
    m_ended = true;
}

void InotifyWatchSession::add(FolderEventKind kind, const QByteArray& path, bool isFolder, const QByteArray& oldPath)
{
    FolderEvent event;
    event.Kind = kind;
    event.Path = QFile::decodeName(path);
    if (!oldPath.isEmpty())
        event.OldPath = QFile::decodeName(oldPath);
    event.IsFolder = isFolder;
    m_batch.append(std::move(event));
    if (m_batch.size() >= BatchLimit)
        flush();
}

void InotifyWatchSession::flush()
{
    if (!m_batch.isEmpty())
        m_queue->Push(std::exchange(m_batch, {}));
}

} // namespace Ferolin::Kavendrel::Platform
