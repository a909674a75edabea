#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace KavendrelTest {

// A file-size limit on this process for as long as it lives: a write that would grow a
// file past it fails with "File too large" after writing what fits, as a disk that fills
// up does, with no mount and also for root. SIGXFSZ is ignored meanwhile, so the write
// fails instead of the process. Files already longer stay readable.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
#ifdef Q_OS_UNIX
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            return;
        rlimit limit = m_old;
        limit.rlim_cur = rlim_t(bytes);
        if (m_old.rlim_max != RLIM_INFINITY && limit.rlim_cur > m_old.rlim_max)
            limit.rlim_cur = m_old.rlim_max;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
#else
        Q_UNUSED(bytes);
#endif
    }
    ~FileSizeLimit()
    {
#ifdef Q_OS_UNIX
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
#endif
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False where the system has no such limit; the test then cannot run.
    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
#ifdef Q_OS_UNIX
    rlimit m_old {};
    void (*m_oldHandler)(int) = SIG_DFL;
#endif
};

} // namespace KavendrelTest
