// Opens a mapped archive, which installs the archive's bus-error handler, then touches a
// page cut off from a file of its own. It must end as if that handler were not there.
//   apkreader-bus-probe ARCHIVE FILE [--own-handler]
// With --own-handler a handler of its own is installed first and ends the process with
// exit code 42; without, the process ends with SIGBUS. Prints "archive read" on the way.

#include "Ferolin.ApkReader/Utils/ZipArchive.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

using Ferolin::ApkReader::Utils::ZipArchive;

namespace {

void ownHandler(int)
{
    _exit(42);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const rlimit noCore{0, 0}; // the crash is the expected outcome: leave no core file
    setrlimit(RLIMIT_CORE, &noCore);
    if (argc > 3 && std::strcmp(argv[3], "--own-handler") == 0)
        std::signal(SIGBUS, ownHandler);
    try {
        ZipArchive archive = ZipArchive::OpenFile(QString::fromLocal8Bit(argv[1]));
        if (archive.ReadView(0).Size() < 0)
            return 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    std::puts("archive read");
    std::fflush(stdout);
    // An archive still mapped, so the handler has a mapping to look through.
    ZipArchive open = ZipArchive::OpenFile(QString::fromLocal8Bit(argv[1]));

    const int fd = ::open(argv[2], O_RDWR | O_CREAT | O_TRUNC, 0600);
    const long page = sysconf(_SC_PAGESIZE);
    if (fd < 0 || ftruncate(fd, 2 * page) != 0)
        return 4;
    auto* bytes = static_cast<volatile char*>(mmap(nullptr, size_t(2 * page), PROT_READ, MAP_SHARED, fd, 0));
    if (bytes == MAP_FAILED || ftruncate(fd, 0) != 0)
        return 5;
    return bytes[page]; // the bus error
}
