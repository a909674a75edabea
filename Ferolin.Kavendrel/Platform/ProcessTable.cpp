/*
 * Lists the running processes with their executable and whether the current user owns them, and
 * ends a chosen one. Ending follows the same path on both platforms: take hold of the process,
 * compare its path and owner with the listed entry, ask it to close, and wait. If it stays, up to
 * two rounds collect its descendants, kill it, kill them and wait again. The hold comes before the
 * comparison because ids are reused. A process that ends in the polite phase leaves its
 * descendants untouched.
 */
#include "Ferolin.Kavendrel/Platform/ProcessTable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <stdexcept>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#include <tlhelp32.h>
#else
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Ferolin::Kavendrel::Platform {
namespace {

#ifdef Q_OS_WIN

// Owns a Win32 handle and closes it once. Snapshots report failure as INVALID_HANDLE_VALUE and
// OpenProcess as null; both become null here, so one bool test covers them.
struct Handle {
    HANDLE h = nullptr;
    explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { if (h) CloseHandle(h); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    explicit operator bool() const { return h != nullptr; }
};

// Empty when the path cannot be read. List and SafeKill both get paths from here, so they compare
// the same forward-slash form.
QString imagePath(HANDLE process)
{
    wchar_t buffer[32768];
    DWORD size = static_cast<DWORD>(std::size(buffer));
    if (!QueryFullProcessImageNameW(process, 0, buffer, &size))
        return QString();
    return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, static_cast<int>(size)));
}

// The user a process runs as, as a copy of its token's user SID.
std::vector<unsigned char> userOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    Handle owner(token);
    DWORD size = 0;
    // Called without a buffer, this only reports the size needed; size stays 0 if even that fails.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    // The SID lies inside buffer, so its bytes are copied out before buffer is freed. As byte
    // vectors, two SIDs compare with ==.
    const DWORD length = GetLengthSid(user->User.Sid);
    const auto* sid = static_cast<const unsigned char*>(user->User.Sid);
    return std::vector<unsigned char>(sid, sid + length);
}

bool ownedByCurrentUser(HANDLE process)
{
    // The program's own user is looked up once, at the first call.
    static const std::vector<unsigned char> me = userOf(GetCurrentProcess());
    const std::vector<unsigned char> user = userOf(process);
    // Without the empty test, two failed lookups would compare equal and a stranger's process
    // would count as owned.
    return !me.empty() && user == me;
}

// Joins the two 32-bit halves into one comparable number: high 1 and low 5 give 4294967301.
// Returns 0 when the times cannot be read.
quint64 creationTime(HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return (quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Called by EnumWindows for each top-level window. The message is posted, not sent, so a hung
// window cannot block the caller; returning TRUE keeps the enumeration going.
BOOL CALLBACK closeWindowsOf(HWND window, LPARAM processId)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(processId) && IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// Every process whose parent is pid and that started after it (ids are reused), and theirs.
void collectChildren(DWORD pid, quint64 started, std::vector<DWORD>& out)
{
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    std::vector<DWORD> direct;
    for (BOOL ok = Process32FirstW(snapshot.h, &entry); ok; ok = Process32NextW(snapshot.h, &entry)) {
        // An entry naming itself as parent is skipped, or the recursion would visit it again.
        if (entry.th32ParentProcessID == pid && entry.th32ProcessID != pid)
            direct.push_back(entry.th32ProcessID);
    }
    for (DWORD child : direct) {
        Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child));
        if (!process)
            continue;
        const quint64 childStarted = creationTime(process.h);
        // Windows keeps the parent id after the parent has ended. A child created at 100 under a
        // process created at 200 therefore belonged to an earlier holder of the id. An unreadable
        // time counts as 0 and is dropped too, unless started is 0.
        if (childStarted < started)
            continue;
        out.push_back(child);
        // The child's own start time becomes the lower bound for the next level.
        collectChildren(child, childStarted, out);
    }
}

class SystemProcessTableImpl final : public IProcessTable {
public:
    QList<ProcessEntry> List() const override
    {
        Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot)
            throw std::runtime_error("The process table cannot be read.");
        QList<ProcessEntry> list;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL ok = Process32FirstW(snapshot.h, &entry); ok; ok = Process32NextW(snapshot.h, &entry)) {
            Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
            // A process that may not be opened is left out, so absence from the list does not
            // prove that it has ended.
            if (!process)
                continue;
            const QString path = imagePath(process.h);
            if (path.isEmpty())
                continue;
            list.append(ProcessEntry{qint64(entry.th32ProcessID), path, ownedByCurrentUser(process.h)});
        }
        return list;
    }

    void SafeKill(const ProcessEntry& target, int politeMs, int forceMs) override
    {
        const DWORD pid = static_cast<DWORD>(target.Id);
        // Terminate is needed for the kill, synchronize for the waits, and query for path, owner
        // and start time. If any of them is refused, nothing is done.
        Handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!process)
            return;
        // The handle pins the process; check it is still the one that was listed.
        if (imagePath(process.h).compare(target.ExecutablePath, Qt::CaseInsensitive) != 0
            || !ownedByCurrentUser(process.h))
            return;
        // A zero wait only polls: an ended process stays open through the handle and needs no
        // further step.
        if (WaitForSingleObject(process.h, 0) == WAIT_OBJECT_0)
            return;
        // A process without a visible window gets no message and simply uses up politeMs.
        EnumWindows(closeWindowsOf, static_cast<LPARAM>(pid));
        if (WaitForSingleObject(process.h, static_cast<DWORD>(politeMs)) == WAIT_OBJECT_0)
            return;
        // The second round runs only if the process outlasts forceMs. With politeMs 3000 and
        // forceMs 2000 the waits add up to at most 3000 + 2 * 2000 = 7000 ms.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::vector<DWORD> children;
            collectChildren(pid, creationTime(process.h), children);
            TerminateProcess(process.h, 1);
            for (DWORD child : children) {
                // Each descendant needs its own owner check, since a child may run as another
                // user.
                Handle handle(OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child));
                if (handle && ownedByCurrentUser(handle.h))
                    TerminateProcess(handle.h, 1);
            }
            if (WaitForSingleObject(process.h, static_cast<DWORD>(forceMs)) == WAIT_OBJECT_0)
                return;
        }
    }
};

#else

QByteArray procPath(qint64 pid, const char* what)
{
    return QByteArrayLiteral("/proc/") + QByteArray::number(pid) + '/' + what;
}

// The executable of a process: the kernel's resolved path, without the mark it adds when
// the file has been deleted since. Empty when it cannot be read (another user's process,
// a kernel thread, a process that has ended).
QString executableOf(qint64 pid)
{
    const QByteArray link = procPath(pid, "exe");
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink(link.constData(), buffer.data(), buffer.size());
        if (n < 0)
            return QString();
        // readlink does not report a cut path, so a result that fills the buffer may be incomplete
        // and is read again with twice the room, 8192 bytes after 4096.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            QString path = QFile::decodeName(QByteArray(buffer.data(), n));
            // The mark is ten characters long with its leading blank: "/opt/tool (deleted)"
            // becomes "/opt/tool".
            if (path.endsWith(QLatin1String(" (deleted)")))
                path.chop(10);
            return path;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Goes by the owner of the process's /proc folder; a process that has ended has no folder and
// gives false.
bool ownedByCurrentUser(qint64 pid)
{
    struct stat st{};
    const QByteArray dir = QByteArrayLiteral("/proc/") + QByteArray::number(pid);
    return ::stat(dir.constData(), &st) == 0 && st.st_uid == ::geteuid();
}

// The parent of a process from /proc/<pid>/stat, or -1. The command name in parentheses
// may hold blanks and parentheses itself, so the fields are counted from the last ')'.
qint64 parentOf(qint64 pid)
{
    QFile file(QFile::decodeName(procPath(pid, "stat")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    // Behind the name come the state and then the parent: "42 (a) b) S 7 42" leaves "S", "7",
    // "42", so the parent is 7.
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    bool ok = false;
    const qint64 parent = fields.size() > 1 ? fields[1].toLongLong(&ok) : -1;
    return ok ? parent : -1;
}

QList<qint64> processIds()
{
    QList<qint64> ids;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // /proc also holds folders such as "sys"; only names that are positive numbers are
        // processes.
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid > 0)
            ids.append(pid);
    }
    return ids;
}

// A process held by a pidfd where the kernel has them, so that a signal can never reach
// another process that was given the same id in the meantime.
class PinnedProcess {
public:
    explicit PinnedProcess(qint64 pid)
        : m_pid(pid)
    {
#ifdef SYS_pidfd_open
        // Only ESRCH proves that the process is gone. After another failure, such as a kernel
        // without pidfds, the object is neither pinned nor gone, and its methods fall back on the
        // id.
        m_fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0u));
        m_pinned = m_fd >= 0;
        m_gone = !m_pinned && errno == ESRCH;
#endif
    }
    ~PinnedProcess()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PinnedProcess(const PinnedProcess&) = delete;
    PinnedProcess& operator=(const PinnedProcess&) = delete;
    PinnedProcess(PinnedProcess&& other) noexcept
        : m_pid(other.m_pid), m_fd(other.m_fd), m_pinned(other.m_pinned), m_gone(other.m_gone)
    {
        // The source gives up the descriptor; otherwise both destructors would close it, the
        // second perhaps hitting a number reused for something else.
        other.m_fd = -1;
    }

    qint64 Id() const { return m_pid; }
    bool Gone() const { return m_gone; }

    void Signal(int signal) const
    {
#ifdef SYS_pidfd_send_signal
        if (m_pinned) {
            ::syscall(SYS_pidfd_send_signal, m_fd, signal, nullptr, 0u);
            // Returns even when the call fails: falling back on the id could reach another
            // process.
            return;
        }
#endif
        if (!m_gone)
            ::kill(static_cast<pid_t>(m_pid), signal);
    }

    // True once the process has ended (a zombie waiting for its parent counts as ended).
    bool WaitForExit(int ms) const
    {
        QDeadlineTimer deadline(ms);
        if (m_pinned) {
            for (;;) {
                // A pidfd becomes readable when its process ends.
                pollfd p{m_fd, POLLIN, 0};
                // The remaining time is worked out anew each turn, so interruptions by signals do
                // not lengthen the wait.
                const int n = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
                if (n > 0)
                    return true;
                if (n == 0 || errno != EINTR)
                    return false;
            }
        }
        // Without a pidfd the state is looked up about every 10 ms. It is tested before the
        // deadline, so a limit of 0 still checks once.
        for (;;) {
            if (ended())
                return true;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
    }

private:
    bool ended() const
    {
        QFile file(QFile::decodeName(procPath(m_pid, "stat")));
        if (!file.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = file.readAll();
        const qsizetype close = text.lastIndexOf(')');
        // The state letter follows the command name, and Z marks a zombie. A text without ')' also
        // counts as ended.
        return close < 0 || text.mid(close + 1).trimmed().startsWith('Z');
    }

    qint64 m_pid;
    int m_fd = -1;
    bool m_pinned = false;
    bool m_gone = false;
};

// Every descendant of pid, pinned, parents before children.
void collectChildren(qint64 pid, std::vector<PinnedProcess>& out)
{
    for (qint64 child : processIds()) {
        if (parentOf(child) != pid)
            continue;
        PinnedProcess pinned(child);
        // Pinned first, then checked: the child read above is the one now held.
        if (pinned.Gone() || parentOf(child) != pid || !ownedByCurrentUser(child))
            continue;
        // The descriptor moves into out, which keeps the child pinned until the caller has
        // signalled it. Adding it before the recursion puts parents ahead of children.
        out.push_back(std::move(pinned));
        collectChildren(child, out);
    }
}

class SystemProcessTableImpl final : public IProcessTable {
public:
    QList<ProcessEntry> List() const override
    {
        // Throwing keeps an unmounted /proc from looking like a system without processes.
        if (!QFile::exists(QStringLiteral("/proc/self/exe")))
            throw std::runtime_error("The process table /proc cannot be read.");
        QList<ProcessEntry> list;
        for (qint64 pid : processIds()) {
            const QString path = executableOf(pid);
            if (!path.isEmpty())
                list.append(ProcessEntry{pid, path, ownedByCurrentUser(pid)});
        }
        return list;
    }

    void SafeKill(const ProcessEntry& target, int politeMs, int forceMs) override
    {
        // To kill, an id of 0 or a negative one can mean a whole process group; the program also
        // refuses to end itself.
        if (target.Id <= 0 || target.Id == ::getpid())
            return;
        const PinnedProcess process(target.Id);
        // Paths are compared exactly here, while the Windows half ignores case.
        if (process.Gone() || executableOf(target.Id) != target.ExecutablePath || !ownedByCurrentUser(target.Id))
            return;
        process.Signal(SIGTERM);
        if (process.WaitForExit(politeMs))
            return;
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::vector<PinnedProcess> children;
            // This has to come before the kill: the kernel gives orphans a new parent, and
            // parentOf would then no longer lead to them.
            collectChildren(target.Id, children);
            process.Signal(SIGKILL);
            for (const PinnedProcess& child : children)
                child.Signal(SIGKILL);
            // Only the target's end is awaited; its descendants are signalled but not waited for.
            if (process.WaitForExit(forceMs))
                return;
        }
    }
};

#endif

} // namespace

IProcessTable& SystemProcessTable()
{
    // Created at the first call and kept until the program exits; callers share it and must not
    // delete it.
    static SystemProcessTableImpl table;
    return table;
}

} // namespace Ferolin::Kavendrel::Platform
