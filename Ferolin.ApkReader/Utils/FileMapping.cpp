#include "Ferolin.ApkReader/Utils/FileMapping.h"

#ifdef Q_OS_UNIX
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Ferolin::ApkReader::Utils {

#ifdef Q_OS_UNIX

namespace {

// The mappings the SIGBUS handler may mend. The handler runs on whichever thread touched a
// lost page and cannot take a lock, so the table is fixed and every field atomic. A slot
// holds a range while end > begin; it is written end first and cleared begin first, so the
// handler never pairs one mapping's start with another's end.
struct Slot {
    std::atomic<bool> Used{false};
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0};
    std::atomic<bool> Torn{false};
};

constexpr int SlotCount = 256;
Slot g_slots[SlotCount];
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previousAction;
bool g_handlerInstalled = false;

// As if this handler were not there: the handler before it, or the system's own handling.
void forward(int signal, siginfo_t* info, void* context)
{
    if (g_previousAction.sa_handler != SIG_DFL && g_previousAction.sa_handler != SIG_IGN) {
        if (g_previousAction.sa_flags & SA_SIGINFO)
            g_previousAction.sa_sigaction(signal, info, context);
        else
            g_previousAction.sa_handler(signal);
        return;
    }
    // A fault repeats on return, now ending the process as it would have; a signal that
    // was sent rather than caused does not, so it is raised again.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    if (info->si_code <= 0)
        raise(signal);
}

// The slot whose mapping holds at, or nothing.
Slot* slotHolding(std::uintptr_t at)
{
    for (Slot& slot : g_slots) {
        const std::uintptr_t begin = slot.Begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.End.load(std::memory_order_acquire);
        if (begin != 0 && at >= begin && at < end)
            return &slot;
    }
    return nullptr;
}

void onBusError(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    // Only a fault has an address; a signal sent by another process has none.
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (Slot* slot = info->si_code > 0 ? slotHolding(at) : nullptr) {
        // Zeros from the lost page to the end: a file cut short loses all of that at once,
        // and one fault is enough to fail the read.
        const std::uintptr_t page = at & ~(g_pageSize - 1);
        const std::uintptr_t end = slot->End.load(std::memory_order_acquire);
        if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            != MAP_FAILED) {
            slot->Torn.store(true, std::memory_order_release);
            errno = savedErrno;
            return; // the access is tried again and reads zeros
        }
    }
    errno = savedErrno;
    forward(signal, info, context);
}

bool installHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const long size = sysconf(_SC_PAGESIZE);
        if (size > 0)
            g_pageSize = std::uintptr_t(size);
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        g_handlerInstalled = sigaction(SIGBUS, &action, &g_previousAction) == 0;
    });
    return g_handlerInstalled;
}

int claimSlot(std::uintptr_t begin, std::uintptr_t end)
{
    for (int i = 0; i < SlotCount; ++i) {
        bool expected = false;
        if (g_slots[i].Used.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            g_slots[i].Torn.store(false, std::memory_order_relaxed);
            g_slots[i].End.store(end, std::memory_order_release);
            g_slots[i].Begin.store(begin, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void releaseSlot(int i)
{
    g_slots[i].Begin.store(0, std::memory_order_release);
    g_slots[i].End.store(0, std::memory_order_release);
    g_slots[i].Used.store(false, std::memory_order_release);
}

} // namespace

std::shared_ptr<FileMapping> FileMapping::Map(int fd)
{
    if (fd < 0 || !installHandler())
        return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return nullptr;
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    void* data = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, own, 0);
    if (data == MAP_FAILED) {
        close(own);
        return nullptr;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const int slot = claimSlot(begin, begin + std::uintptr_t(st.st_size));
    if (slot < 0) {
        munmap(data, size_t(st.st_size));
        close(own);
        return nullptr;
    }
    std::shared_ptr<FileMapping> mapping(new FileMapping);
    mapping->m_data = static_cast<const char*>(data);
    mapping->m_size = st.st_size;
    mapping->m_fd = own;
    mapping->m_slot = slot;
    mapping->m_mtimeSec = st.st_mtim.tv_sec;
    mapping->m_mtimeNsec = st.st_mtim.tv_nsec;
    return mapping;
}

FileMapping::~FileMapping()
{
    releaseSlot(m_slot);
    munmap(const_cast<char*>(m_data), size_t(m_size));
    close(m_fd);
}

bool FileMapping::Torn() const
{
    return g_slots[m_slot].Torn.load(std::memory_order_acquire);
}

bool FileMapping::Changed() const
{
    if (Torn())
        return true;
    struct stat st {};
    return fstat(m_fd, &st) != 0 || st.st_size != m_size || st.st_mtim.tv_sec != m_mtimeSec
        || st.st_mtim.tv_nsec != m_mtimeNsec;
}

void FileMapping::Release() const
{
    madvise(const_cast<char*>(m_data), size_t(m_size), MADV_DONTNEED);
}

#else

std::shared_ptr<FileMapping> FileMapping::Map(int)
{
    return nullptr;
}

FileMapping::~FileMapping() = default;

bool FileMapping::Torn() const
{
    return false;
}

bool FileMapping::Changed() const
{
    return false;
}

void FileMapping::Release() const {}

#endif

} // namespace Ferolin::ApkReader::Utils
