/*
 * Watches a folder tree through overlapped directory reads and turns the system's notifications
 * into folder events for a shared queue. Run blocks its thread in a loop: wait for a finished read
 * or the wake event, parse the buffer into m_batch, issue the next read, then push the batch.
 * Interrupt ends that loop by setting the wake event, which is not reset here, so an interrupted
 * session does not watch again. The session must outlive Run, which uses its handle and members
 * throughout.
 */
#include "Ferolin.Kavendrel/Platform/WindowsWatchSession.h"

#ifdef Q_OS_WIN

#include <QDir>

#include <utility>
#include <vector>
#include <windows.h>

namespace Ferolin::Kavendrel::Platform {
namespace {

// The notification filter of the watch: names of files and folders, sizes, write times.
constexpr DWORD ChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE
    | FILE_NOTIFY_CHANGE_LAST_WRITE;

// 64 KB: the most a folder on a network share accepts. DWORDs, for the alignment the
// notifications need.
constexpr DWORD BufferBytes = 64 * 1024;

QString cannotWatch(const QString& folder, DWORD error)
{
    return QStringLiteral("Cannot watch %1: %2").arg(folder, qt_error_string(static_cast<int>(error)));
}

QString readingFailed(const QString& folder, DWORD error)
{
    return QStringLiteral("Reading the changes in %1 failed: %2").arg(folder, qt_error_string(static_cast<int>(error)));
}

// Asks the disk at the moment of parsing, not of the change. A path that has gone by then counts
// as a file.
bool isFolder(const QString& path)
{
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

// The wake event is manual-reset and starts unset. Once set it stays set, so an Interrupt that
// comes before Run reaches its wait is not lost.
WindowsWatchSession::WindowsWatchSession(const QString& folder, std::shared_ptr<FolderEventQueue> queue)
    : m_folder(folder)
    , m_queue(std::move(queue))
    , m_wake(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

WindowsWatchSession::~WindowsWatchSession()
{
    if (m_wake != nullptr)
        CloseHandle(m_wake);
}

std::unique_ptr<FolderWatchSession> WindowsWatchSession::Make(
    const QString& folder, std::shared_ptr<FolderEventQueue> queue)
{
    return std::make_unique<WindowsWatchSession>(folder, std::move(queue));
}

// Touches only m_wake, not the batch or the pending name, which belong to the thread in Run and
// have no lock.
void WindowsWatchSession::Interrupt()
{
    if (m_wake != nullptr)
        SetEvent(m_wake);
}

void WindowsWatchSession::Run()
{
    if (m_folder.isEmpty() || m_wake == nullptr) {
        report(FolderEvent::StartFailed(m_folder,
            m_folder.isEmpty() ? QStringLiteral("No folder to watch.") : cannotWatch(m_folder, GetLastError())));
        return;
    }
    // Only an existing path that is no folder is turned away here, because CreateFileW below would
    // open a plain file as well. A missing path goes on, and CreateFileW supplies the system's
    // reason.
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(m_folder).utf16()));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        report(FolderEvent::StartFailed(m_folder, QStringLiteral("Cannot watch %1: it is not a folder.").arg(m_folder)));
        return;
    }
    const QString native = QDir::toNativeSeparators(m_folder);
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and FILE_FLAG_OVERLAPPED
    // lets the read run while the loop also waits for the wake event. The sharing flags leave
    // others free to write, rename and delete.
    HANDLE folder = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), FILE_LIST_DIRECTORY,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        report(FolderEvent::StartFailed(m_folder, cannotWatch(m_folder, GetLastError())));
        return;
    }
    OVERLAPPED overlapped {};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<DWORD> buffer(BufferBytes / sizeof(DWORD));
    // The buffer and the OVERLAPPED belong to the system from this call until the read ends, so
    // parsing has to be finished before it is called again.
    auto issueRead = [&] {
        ResetEvent(overlapped.hEvent);
        return ReadDirectoryChangesW(folder, buffer.data(), BufferBytes, TRUE, ChangeFilter, nullptr, &overlapped, nullptr) != 0;
    };

    // Started is reported only once the first read is under way, so a change made after that event
    // is caught.
    bool reading = overlapped.hEvent != nullptr && issueRead();
    report(reading ? FolderEvent::Started(m_folder) : FolderEvent::StartFailed(m_folder, cannotWatch(m_folder, GetLastError())));
    while (reading && !m_queue->Closed()) {
        const HANDLE handles[2] = {overlapped.hEvent, m_wake};
        // When both events are set, the lower index wins and the finished read is still handled.
        // The wake event or a failed wait leaves with reading still true, which leads to the
        // cancel below.
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0)
            break;
        // This read has ended, so leaving the loop from here on must not cancel it.
        reading = false;
        DWORD size = 0;
        if (!GetOverlappedResult(folder, &overlapped, &size, FALSE)) {
            const DWORD error = GetLastError();
            // ERROR_NOTIFY_ENUM_DIR says that there were too many changes to list. The watch goes
            // on and reports an overflow; other errors end it.
            if (error != ERROR_NOTIFY_ENUM_DIR) {
                report(FolderEvent::Error(m_folder,
                    error == ERROR_ACCESS_DENIED
                        ? QStringLiteral("The watched folder was deleted or can no longer be read: %1").arg(m_folder)
                        : readingFailed(m_folder, error),
                    true));
                break;
            }
            size = 0;
        }
        // No size: the system's buffer ran over and it kept only that fact.
        if (size == 0)
            m_batch.append(FolderEvent::Overflow(m_folder));
        else
            parse(reinterpret_cast<const unsigned char*>(buffer.data()), size);
        // Issued before the flush, to keep the time without a pending read short. If it fails, the
        // error joins the batch behind the events already parsed.
        reading = issueRead();
        if (!reading)
            m_batch.append(FolderEvent::Error(m_folder, readingFailed(m_folder, GetLastError()), true));
        flush();
    }
    // The cancel only asks for an end; the waiting GetOverlappedResult makes sure of it. Without
    // that wait the system could still write into the buffer and the OVERLAPPED after this
    // function has released them.
    if (reading) {
        DWORD size = 0;
        CancelIoEx(folder, &overlapped);
        GetOverlappedResult(folder, &overlapped, &size, TRUE);
    }
    if (overlapped.hEvent != nullptr)
        CloseHandle(overlapped.hEvent);
    CloseHandle(folder);
    flush();
}

// Walks the chained records, where NextEntryOffset is relative to the current record and 0 marks
// the last. With the folder C:/Data, the name sub\a.txt becomes C:/Data/sub/a.txt; a root such as
// C:/ gets no second slash.
void WindowsWatchSession::parse(const unsigned char* data, unsigned long size)
{
    const QString root = m_folder.endsWith(QLatin1Char('/')) ? m_folder : m_folder + QLatin1Char('/');
    for (unsigned long offset = 0; offset + sizeof(FILE_NOTIFY_INFORMATION) <= size;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(data + offset);
        // The name has no terminating null and its length is in bytes: 10 bytes are 5 characters.
        const QString name = QString::fromWCharArray(info->FileName, static_cast<int>(info->FileNameLength / sizeof(WCHAR)));
        const QString path = root + QDir::fromNativeSeparators(name);
        // Any other record shows that the waiting old name has no partner. It is reported first,
        // so the events keep their order.
        if (info->Action != FILE_ACTION_RENAMED_NEW_NAME)
            reportPendingOldName();
        switch (info->Action) {
        case FILE_ACTION_ADDED:
            add(FolderEventKind::Created, path, isFolder(path));
            break;
        case FILE_ACTION_REMOVED:
            // A deleted path can no longer be asked what it was, so it is given as no folder.
            add(FolderEventKind::Deleted, path, false);
            break;
        case FILE_ACTION_MODIFIED:
            add(FolderEventKind::Changed, path, isFolder(path));
            break;
        case FILE_ACTION_RENAMED_OLD_NAME:
            m_pendingOldName = path;
            break;
        case FILE_ACTION_RENAMED_NEW_NAME:
            // Renaming a.txt to b.txt gives one Renamed event with Path b.txt and OldPath a.txt. A
            // new name without an old one is reported as a new entry.
            if (m_pendingOldName.isEmpty())
                add(FolderEventKind::Created, path, isFolder(path));
            else
                add(FolderEventKind::Renamed, path, isFolder(path), std::exchange(m_pendingOldName, QString()));
            break;
        default:
            break;
        }
        if (info->NextEntryOffset == 0)
            break;
        offset += info->NextEntryOffset;
    }
    // The two names of a rename come in one buffer: an old name alone left the tree.
    reportPendingOldName();
}

// The exchange empties the pending name while reading it, so it is reported once and cannot pair
// with a later new name.
void WindowsWatchSession::reportPendingOldName()
{
    if (!m_pendingOldName.isEmpty())
        add(FolderEventKind::Deleted, std::exchange(m_pendingOldName, QString()), false);
}

// For events that should not wait for a batch to fill. Events already in the batch go out with it,
// ahead of it.
void WindowsWatchSession::report(const FolderEvent& event)
{
    m_batch.append(event);
    flush();
}

void WindowsWatchSession::add(FolderEventKind kind, const QString& path, bool isFolder, const QString& oldPath)
{
    FolderEvent event;
    event.Kind = kind;
    event.Path = path;
    event.OldPath = oldPath;
    event.IsFolder = isFolder;
    m_batch.append(std::move(event));
}

// Hands over the whole batch in one Push and leaves an empty list for the next round; an empty
// batch pushes nothing.
void WindowsWatchSession::flush()
{
    if (!m_batch.isEmpty())
        m_queue->Push(std::exchange(m_batch, {}));
}

} // namespace Ferolin::Kavendrel::Platform

#endif // Q_OS_WIN
