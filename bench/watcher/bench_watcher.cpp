// The folder watcher on an installation folder of 1,000 folders and 20,000 files, beside
// the same work done plainly, in interleaved rounds:
//   set-up  the watcher's start, from Start to its Started event on this thread, against a
//           plain QDirIterator walk of the folders and against raw inotify watches added
//           in a plain readdir walk;
//   memory  the heap the started watcher holds (glibc's mallinfo2) and its watch count;
//   burst   10,000 file changes made on another thread, from the first write to the last
//           event delivered on this thread, against a raw inotify reader of the same burst.
//   bench_watcher [--rounds N] [--folders N] [--files N] [--changes N]

#include "Ferolin.Kavendrel/Platform/IFolderWatcher.h"
#include "bench/support/InstallationTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Ferolin::Kavendrel::Platform;
using namespace KavendrelBench;

namespace {

// The iterator never returns the root itself, so the count starts at 1 to match addRawWatches,
// which watches the root too. Hidden folders count here but are skipped there, so main's
// comparison of the two holds only for a tree without dot folders.
int walkWithDirIterator(const QString& root)
{
    int folders = 1;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++folders;
    }
    return folders;
}

// IN_MODIFY is the bit rawBurst counts. IN_ONLYDIR makes adding a watch fail on a path that is not
// a folder, and IN_EXCL_UNLINK stops events for entries already unlinked from a watched folder.
constexpr std::uint32_t RawMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// The least a recursive inotify watch must do: a watch per folder, found by readdir.
int addRawWatches(int fd, const QByteArray& root)
{
    int watches = 0;
    // An inotify watch covers one folder and not its subfolders, so each folder found goes on this
    // stack to get a watch of its own.
    std::vector<QByteArray> pending {root};
    while (!pending.empty()) {
        // The path is moved out before pop_back destroys its slot, and the pushes below may
        // reallocate the vector while dir is still in use.
        const QByteArray dir = std::move(pending.back());
        pending.pop_back();
        // The watch comes before the listing, so a subfolder made in between shows up in one or
        // the other. A failed watch is left out of the count, but the folder is still read and its
        // subfolders tried.
        if (inotify_add_watch(fd, dir.constData(), RawMask) >= 0)
            ++watches;
        DIR* listing = opendir(dir.constData());
        if (listing == nullptr)
            continue;
        while (const dirent* entry = readdir(listing)) {
            // The dot test drops "." and "..", which would otherwise be pushed without end, and
            // with them every hidden folder. An entry whose type the file system reports as
            // DT_UNKNOWN is not followed.
            if (entry->d_type == DT_DIR && entry->d_name[0] != '.')
                pending.push_back(dir + '/' + entry->d_name);
        }
        closedir(listing);
    }
    return watches;
}

// Both times are in milliseconds from the same timer start. A round counts in main only if errors
// is 0 and events reached the number of changes.
struct Burst {
    double toLastEvent = 0;
    double writing = 0;
    int events = 0;
    int errors = 0;
};

// Writes the burst on another thread while take reads its events on this one.
template <class Take> Burst timeBurst(const std::vector<QByteArray>& files, Take take)
{
    Burst burst;
    QElapsedTimer timer;
    // Set on the writer thread and read after join, so the value copied into burst is the final
    // one.
    std::atomic<double> writing = 0;
    // Started before the thread exists, so the cost of starting the thread is part of both times.
    timer.start();
    std::thread writer([&] {
        WriteBurst(files);
        writing = Ms(timer);
    });
    // take must return by itself once it has the wanted number of events or has met an error, as
    // nothing here interrupts it.
    take(burst, static_cast<int>(files.size()));
    // Read before join, so waiting for the writer to finish does not add to the time of the last
    // event.
    burst.toLastEvent = Ms(timer);
    writer.join();
    burst.writing = writing;
    return burst;
}

Burst rawBurst(const QByteArray& root, const std::vector<QByteArray>& files)
{
    // A descriptor of its own for each burst. The watches are in place before timeBurst starts the
    // timer, so adding them is not timed and no early write is missed.
    const int fd = inotify_init1(IN_CLOEXEC);
    addRawWatches(fd, root);
    const Burst burst = timeBurst(files, [fd](Burst& burst, int wanted) {
        // Aligned because the bytes are read in place as inotify_event. read blocks until at least
        // one event is queued and then returns as many whole events as fit.
        alignas(inotify_event) char buffer[64 * 1024];
        while (burst.events < wanted && burst.errors == 0) {
            const ssize_t size = read(fd, buffer, sizeof buffer);
            if (size <= 0)
                break;
            for (const char* at = buffer; at < buffer + size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->mask & IN_MODIFY)
                    ++burst.events;
                // On overflow the kernel has dropped events, so the wanted count might never be
                // reached; counting an error ends the outer loop.
                if (event->mask & IN_Q_OVERFLOW)
                    ++burst.errors;
                // Events vary in length: the fixed part is followed by len bytes of padded name.
                // With a 16-byte fixed part and len 16, the next event starts 32 bytes on.
                at += sizeof(inotify_event) + event->len;
            }
        }
    });
    close(fd);
    return burst;
}

struct SetUp {
    double ms = 0;
    std::size_t heap = 0;
};

// Runs the event loop until the watcher reports what is asked for.
template <class Done> void runUntil(IFolderWatcher& watcher, Done done)
{
    QEventLoop loop;
    // With the loop as context object the lambda runs on this thread, even for a signal emitted on
    // another. A batch emitted before this connect is not seen.
    const auto connection = QObject::connect(&watcher, &IFolderWatcher::EventsArrived, &loop,
        [&](const QList<FolderEvent>& events) {
            if (done(events))
                loop.quit();
        });
    loop.exec();
    QObject::disconnect(connection);
}

// Times the start and measures the heap held afterwards. heapBefore must be taken before the
// watcher is created, so that the object itself is counted. A failed start ends the whole process.
SetUp startWatcher(IFolderWatcher& watcher, const QString& root, std::size_t heapBefore)
{
    QElapsedTimer timer;
    timer.start();
    watcher.Start(root);
    SetUp setUp;
    // The connection is made only after Start has returned, so this relies on Started being
    // delivered later, through the event loop.
    runUntil(watcher, [&](const QList<FolderEvent>& events) {
        for (const FolderEvent& event : events) {
            if (event.Kind == FolderEventKind::Started || event.Kind == FolderEventKind::StartFailed) {
                if (event.Kind == FolderEventKind::StartFailed) {
                    std::fprintf(stderr, "watcher failed: %s\n", qPrintable(event.Message));
                    std::exit(1);
                }
                setUp.ms = Ms(timer);
                return true;
            }
        }
        return false;
    });
    setUp.heap = HeapInUse() - heapBefore;
    return setUp;
}

// Needs a watcher that has already reported Started. It counts Changed events towards the same
// target as rawBurst, so the two bursts compare directly.
Burst watcherBurst(IFolderWatcher& watcher, const std::vector<QByteArray>& files)
{
    return timeBurst(files, [&watcher](Burst& burst, int wanted) {
        runUntil(watcher, [&](const QList<FolderEvent>& events) {
            for (const FolderEvent& event : events) {
                if (event.Kind == FolderEventKind::Changed)
                    ++burst.events;
                else if (event.Kind == FolderEventKind::Error)
                    ++burst.errors;
            }
            // Tested once per batch, so events can end above wanted. An error also ends the wait,
            // since the missing events may never come.
            return burst.events >= wanted || burst.errors > 0;
        });
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = Option(args, "--rounds", 7);
    const int folderCount = Option(args, "--folders", 1000);
    const int fileCount = Option(args, "--files", 20000);
    // A burst cannot change more files than the tree has: with --files 500 the default of 10,000
    // changes becomes 500.
    const int changeCount = std::min(fileCount, Option(args, "--changes", 10000));

    QTemporaryDir base;
    const QString root = base.path() + QStringLiteral("/inst");
    std::printf("Installation folder: %d folders, %d files; bursts of %d changes; %d rounds\n", folderCount,
        fileCount, changeCount, rounds);
    const Tree tree = MakeTree(root, folderCount, fileCount);
    const std::vector<QByteArray> burstFiles = BurstFiles(tree, changeCount);
    const QByteArray rootBytes = QFile::encodeName(root);

    std::vector<double> iterate, rawSetUp, watcherSetUp, rawBursts, watcherBursts, rawWrite, watcherWrite, rawLag, watcherLag,
        heap;
    int watches = 0;
    int failedRounds = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const int folders = walkWithDirIterator(root);
        iterate.push_back(Ms(timer));

        timer.start();
        const int fd = inotify_init1(IN_CLOEXEC);
        watches = addRawWatches(fd, rootBytes);
        rawSetUp.push_back(Ms(timer));
        close(fd);
        // Both walks should find the same folders. A difference is only reported, and the round
        // still counts.
        if (watches != folders)
            std::fprintf(stderr, "raw walk watched %d of %d folders\n", watches, folders);

        // Before the watcher starts, which would otherwise see this burst too.
        const Burst raw = rawBurst(rootBytes, burstFiles);

        // Taken before CreateSystemFolderWatcher, as startWatcher subtracts it from the heap in
        // use after the start.
        const std::size_t heapBefore = HeapInUse();
        auto watcher = CreateSystemFolderWatcher();
        const SetUp setUp = startWatcher(*watcher, root, heapBefore);
        watcherSetUp.push_back(setUp.ms);
        heap.push_back(static_cast<double>(setUp.heap));

        const Burst ours = watcherBurst(*watcher, burstFiles);
        // Destroyed before the next round, so that its heap does not enter the next baseline and
        // it does not watch the next raw burst.
        watcher.reset();
        // If either side lost events, the round is dropped for both, so that the burst medians
        // come from the same rounds. The set-up times and heap stored above stay in.
        if (raw.errors > 0 || ours.errors > 0 || raw.events < changeCount || ours.events < changeCount) {
            std::fprintf(stderr, "round %d: overflow or lost events (raw %d/%d, watcher %d/%d)\n", round, raw.events,
                raw.errors, ours.events, ours.errors);
            ++failedRounds;
            continue;
        }
        rawBursts.push_back(raw.toLastEvent);
        rawWrite.push_back(raw.writing);
        watcherBursts.push_back(ours.toLastEvent);
        watcherWrite.push_back(ours.writing);
        // The writer notes its time only after WriteBurst returns, so the last event can arrive
        // first and the lag can come out slightly negative.
        rawLag.push_back(raw.toLastEvent - raw.writing);
        watcherLag.push_back(ours.toLastEvent - ours.writing);
    }

    const double walk = Median(iterate);
    const double raw = Median(rawSetUp);
    const double ours = Median(watcherSetUp);
    std::printf("\nSet-up (median of %d), %d folders watched:\n", rounds, watches);
    std::printf("  QDirIterator walk of the folders   %8.2f ms\n", walk);
    std::printf("  raw inotify watches, readdir walk  %8.2f ms\n", raw);
    std::printf("  watcher, Start to Started          %8.2f ms  (%.2f x the walk, %.2f x raw inotify)\n", ours,
        ours / walk, ours / raw);
    // The watch count is that of the last round's raw walk; max keeps the division valid when no
    // watch could be added.
    std::printf("  watcher heap once started          %8.1f KiB (%.0f bytes per folder)\n", Median(heap) / 1024,
        Median(heap) / std::max(1, watches));
    // Empty when every round was dropped, and then there is no burst median to print.
    if (!watcherBursts.empty()) {
        const double rawLast = Median(rawBursts);
        const double oursLast = Median(watcherBursts);
        std::printf("\nBurst of %d changes (median of %zu rounds), first write to last event:\n", changeCount,
            watcherBursts.size());
        std::printf("  raw inotify reader                 %8.2f ms  (writing alone %.2f ms)\n", rawLast,
            Median(rawWrite));
        std::printf("  watcher, delivered on this thread  %8.2f ms  (writing alone %.2f ms; %.2f x raw)\n", oursLast,
            Median(watcherWrite), oursLast / rawLast);
        std::printf("  last write to last event: raw %.2f ms, watcher %.2f ms\n", Median(rawLag), Median(watcherLag));
    }
    if (failedRounds > 0)
        std::printf("\n%d rounds lost events and were left out\n", failedRounds);
    return 0;
}
