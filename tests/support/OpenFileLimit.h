#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace KavendrelTest {

// No further file may be opened by this process for as long as it lives: the limit of
// open files becomes the lowest free descriptor, so the next open, folder listing or pipe
// fails with "Too many open files", as when a process runs out of them, and also for
// root, which no permission stops. What is open already stays usable. Nothing else in
// the process may open a file meanwhile, so keep it short.
class OpenFileLimit {
public:
    OpenFileLimit()
    {
#ifdef Q_OS_UNIX
        if (getrlimit(RLIMIT_NOFILE, &m_old) != 0)
            return;
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest < 0)
            return;
        ::close(lowest);
        rlimit limit = m_old;
        limit.rlim_cur = rlim_t(lowest);
        m_active = setrlimit(RLIMIT_NOFILE, &limit) == 0;
#endif
    }
    ~OpenFileLimit()
    {
#ifdef Q_OS_UNIX
        if (m_active)
            setrlimit(RLIMIT_NOFILE, &m_old);
#endif
    }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

    // False where the system has no such limit; the test then cannot run.
    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
#ifdef Q_OS_UNIX
    rlimit m_old {};
#endif
};

} // namespace KavendrelTest
