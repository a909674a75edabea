// The Deploy page under load, beside a baseline in the same run, rounds interleaved:
//   watch   the page watching an installation folder of 1,000 folders and 20,000 files:
//           from InitFolder set to its "Watching" log line, and the heap the watch holds,
//           against the folder watcher alone (Start to its Started event); a burst of
//           10,000 file changes written on another thread, from the first write to the
//           page's last log line, against the watcher alone delivering its last event;
//   stall   the window thread's longest stall while a deployment runs and the bridge
//           answers the headset listing only after 2 s, with the page's poll running,
//           against the listing called on the window thread every second, as a page
//           that lists in its tick would (target: under 50 ms).
//   bench_deploy [--rounds N] [--folders N] [--files N] [--changes N] [--stall-rounds N] [--stall-ms N]

#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Platform/IFolderWatcher.h"
#include "Ferolin.Kavendrel/Services/AdbDeviceDeployer.h"
#include "Ferolin.Kavendrel/ViewModels/DeployPageViewModel.h"
#include "bench/support/InstallationTree.h"
#include "tests/support/fakeadb/FakeAdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Ferolin::Kavendrel;
using Platform::FolderEvent;
using Platform::FolderEventKind;
using ViewModels::DeployPageViewModel;
using namespace KavendrelBench;

namespace {

double max(const std::vector<double>& values) { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// The burst, written on another thread; writing gets when it ended.
std::thread writeOnAnotherThread(const std::vector<QByteArray>& files, std::atomic<double>& writing, const QElapsedTimer& timer)
{
    return std::thread([&files, &writing, &timer] {
        WriteBurst(files);
        writing = Ms(timer);
    });
}

// Runs the event loop until done holds, looking again each time sender emits signal.
template <class Sender, class Signal, class Done> void runUntil(Sender* sender, Signal signal, Done done)
{
    if (done())
        return;
    QEventLoop loop;
    const auto connection = QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
    QObject::disconnect(connection);
}

struct WatchRound {
    double setUpMs = 0;
    double heap = 0;
    double burstMs = 0;
    double writingMs = 0;
    bool complete = false;
};

// The folder watcher alone.
WatchRound bareWatcher(const QString& root, const std::vector<QByteArray>& burst)
{
    WatchRound round;
    const std::size_t heapBefore = HeapInUse();
    auto watcher = Platform::CreateSystemFolderWatcher();
    bool started = false;
    int changed = 0;
    int errors = 0;
    QObject::connect(watcher.get(), &Platform::IFolderWatcher::EventsArrived, [&](const QList<FolderEvent>& events) {
        for (const FolderEvent& event : events) {
            started = started || event.Kind == FolderEventKind::Started;
            changed += event.Kind == FolderEventKind::Changed ? 1 : 0;
            errors += event.Kind == FolderEventKind::Error || event.Kind == FolderEventKind::StartFailed ? 1 : 0;
        }
    });
    QElapsedTimer timer;
    timer.start();
    watcher->Start(root);
    runUntil(watcher.get(), &Platform::IFolderWatcher::EventsArrived, [&] { return started || errors > 0; });
    round.setUpMs = Ms(timer);
    round.heap = static_cast<double>(HeapInUse() - heapBefore);

    std::atomic<double> writing = 0;
    timer.start();
    std::thread writer = writeOnAnotherThread(burst, writing, timer);
    runUntil(watcher.get(), &Platform::IFolderWatcher::EventsArrived,
        [&] { return changed >= static_cast<int>(burst.size()) || errors > 0; });
    round.burstMs = Ms(timer);
    writer.join();
    round.writingMs = writing;
    round.complete = errors == 0;
    return round;
}

// The page watching the same folder: the time to its log lines.
WatchRound pageWatch(const QString& root, const std::vector<QByteArray>& burst, const QString& lastLine)
{
    WatchRound round;
    // The deployment markers the burst's first batch removes.
    writeFile(root + QStringLiteral("/deploy/2c-26-17-aa-00-01.txt"), "date");
    DeployPageViewModel page(nullptr, nullptr, nullptr, nullptr, nullptr);
    const std::size_t heapBefore = HeapInUse();
    QElapsedTimer timer;
    timer.start();
    page.SetInitFolder(root);
    runUntil(page.LogLines(), &ViewModels::LogLineList::CountChanged, [&] { return page.LogLines()->Count() > 0; });
    round.setUpMs = Ms(timer);
    round.heap = static_cast<double>(HeapInUse() - heapBefore);
    if (!page.LogLines()->At(0).contains(QStringLiteral("[InitFolder] Watching: ")))
        return round;

    std::atomic<double> writing = 0;
    timer.start();
    std::thread writer = writeOnAnotherThread(burst, writing, timer);
    runUntil(page.LogLines(), &ViewModels::LogLineList::CountChanged, [&] {
        const QStringList& lines = page.LogLines()->Lines();
        return lines.constLast().endsWith(lastLine) || lines.constLast().contains(QStringLiteral("] Error: "));
    });
    round.burstMs = Ms(timer);
    writer.join();
    round.writingMs = writing;
    const QStringList& lines = page.LogLines()->Lines();
    const int changes = static_cast<int>(lines.filter(QStringLiteral("]:[InitFolder] Changed: ")).size());
    round.complete = changes == static_cast<int>(burst.size())
        && lines.filter(QStringLiteral("]:[InitFolder] Deleted: ")).size() == 1;
    return round;
}

// The listing of a bridge whose server is slow to answer: 2 s before the fake bridge
// lists its headsets.
class SlowListing : public Services::IDeviceDeployer {
public:
    SlowListing(std::shared_ptr<Services::IDeviceDeployer> inner, int delayMs)
        : m_inner(std::move(inner))
        , m_delayMs(delayMs)
    {
    }
    QList<Services::AdbDeviceInfo> GetDevices() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        return m_inner->GetDevices();
    }
    bool Deploy(const QString& serial, const QString& mac, const QString& folder,
        const Services::ProgressSink& progress) override
    {
        return m_inner->Deploy(serial, mac, folder, progress);
    }
    QStringList GetPackageList(const QString& serial) override { return m_inner->GetPackageList(serial); }

private:
    std::shared_ptr<Services::IDeviceDeployer> m_inner;
    int m_delayMs;
};

// The longest gap between the ticks of a 5 ms timer on this thread, less the 5 ms.
class StallMeter {
public:
    StallMeter()
    {
        m_tick.setInterval(5);
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const double now = Ms(m_clock);
            m_longest = std::max(m_longest, now - m_last - 5);
            m_last = now;
        });
    }
    double Measure(int ms)
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_tick.start();
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        m_tick.stop();
        return std::max(0.0, m_longest);
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

// A folder whose deployment keeps the bridge busy for a while: 150 videos.
void makeDeployment(const QString& root)
{
    writeFile(root + QStringLiteral("/init.json"), "{}");
    for (int i = 0; i < 150; ++i)
        writeFile(QStringLiteral("%1/videos/v%2.mp4").arg(root).arg(i), "mp4");
}

// The page, shown, its poll on its own timer, deploying again whenever a deployment ends.
double pageStall(const std::shared_ptr<Services::IDeviceDeployer>& deployer, const QString& folder, int ms)
{
    DeployPageViewModel page(nullptr, deployer, nullptr, nullptr, nullptr);
    page.SetIsShown(true);
    page.OnDevicesTick();
    runUntil(page.Devices(), &ViewModels::AdbDeviceList::CountChanged, [&] { return page.Devices()->Count() > 0; });
    page.SetSelectedDevice(page.Devices()->At(0));
    page.SetInitFolder(folder);
    QTimer redeploy;
    redeploy.setInterval(50);
    QObject::connect(&redeploy, &QTimer::timeout, [&] {
        if (!page.IsDeploying())
            page.DeployCommand()->execute();
    });
    redeploy.start();
    page.DeployCommand()->execute();
    StallMeter meter;
    const double stall = meter.Measure(ms);
    redeploy.stop();
    QTimer settle;
    settle.start(20);
    runUntil(&settle, &QTimer::timeout, [&] { return !page.IsDeploying() && !page.IsListing(); });
    return stall;
}

// The listing on the window thread every second while a deployment runs on a worker.
double baselineStall(const std::shared_ptr<Services::IDeviceDeployer>& deployer, const QString& folder, int ms)
{
    const QList<Services::AdbDeviceInfo> devices = deployer->GetDevices();
    const QString serial = devices.value(0).Serial;
    std::atomic<bool> running = true;
    QFuture<void> deploying = QtConcurrent::run([&] {
        while (running)
            deployer->Deploy(serial, QString(), folder, [](const QString&) {});
    });
    QTimer poll;
    poll.setInterval(1000);
    QObject::connect(&poll, &QTimer::timeout, [&] { deployer->GetDevices(); });
    poll.start();
    StallMeter meter;
    const double stall = meter.Measure(ms);
    poll.stop();
    running = false;
    deploying.waitForFinished();
    return stall;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = Option(args, "--rounds", 7);
    const int folderCount = Option(args, "--folders", 1000);
    const int fileCount = Option(args, "--files", 20000);
    const int changeCount = std::min(fileCount, Option(args, "--changes", 10000));
    const int stallRounds = Option(args, "--stall-rounds", 3);
    const int stallMs = Option(args, "--stall-ms", 6000);

    // A profile of its own: the page reads the program's data folder.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir().mkpath(Models::SettingData::AppPath());
    writeFile(Models::SettingData::InitJsonFile(), "{}");

    QTemporaryDir base;
    const QString root = base.path() + QStringLiteral("/inst");
    std::printf("Installation folder: %d folders, %d files; bursts of %d changes; %d rounds\n", folderCount, fileCount,
        changeCount, rounds);
    // An installation folder the page prepared: it holds "init.json".
    const Tree tree = MakeTree(root, folderCount, fileCount);
    writeFile(root + QStringLiteral("/init.json"), "{}");
    const std::vector<QByteArray> burst = BurstFiles(tree, changeCount);
    const QString lastLine = QStringLiteral("]:[InitFolder] Changed: ")
        + QDir::toNativeSeparators(QDir(root).relativeFilePath(QFile::decodeName(burst.back())));

    std::vector<double> bareSetUp, pageSetUp, bareHeap, pageHeap, bareBurst, pageBurst, bareWrite, pageWrite, setUpRatio,
        burstRatio, pageLag, bareLag;
    int incomplete = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each goes first every other round: the one that follows pays for what the
        // other left behind (the system tearing down a thousand watches, dirty pages).
        WatchRound bare;
        WatchRound page;
        if (round % 2 == 0) {
            bare = bareWatcher(root, burst);
            page = pageWatch(root, burst, lastLine);
        } else {
            page = pageWatch(root, burst, lastLine);
            bare = bareWatcher(root, burst);
        }
        if (!bare.complete || !page.complete) {
            ++incomplete;
            continue;
        }
        bareSetUp.push_back(bare.setUpMs);
        pageSetUp.push_back(page.setUpMs);
        bareHeap.push_back(bare.heap);
        pageHeap.push_back(page.heap);
        bareBurst.push_back(bare.burstMs);
        pageBurst.push_back(page.burstMs);
        bareWrite.push_back(bare.writingMs);
        pageWrite.push_back(page.writingMs);
        setUpRatio.push_back(page.setUpMs / bare.setUpMs);
        burstRatio.push_back(page.burstMs / bare.burstMs);
        pageLag.push_back(page.burstMs - page.writingMs);
        bareLag.push_back(bare.burstMs - bare.writingMs);
    }
    if (!pageSetUp.empty()) {
        std::printf("\nWatch (medians of %zu rounds; ratios: the median of the rounds' own):\n", pageSetUp.size());
        std::printf("  set-up: watcher alone %.1f ms, page to its Watching line %.1f ms (%.2f x)\n", Median(bareSetUp),
            Median(pageSetUp), Median(setUpRatio));
        std::printf("  heap once watching: watcher alone %.1f KiB, page's watch %.1f KiB\n", Median(bareHeap) / 1024,
            Median(pageHeap) / 1024);
        std::printf("  burst, first write to last: watcher alone %.1f ms (writing %.1f ms), page's last log line "
                    "%.1f ms (writing %.1f ms; %.2f x)\n",
            Median(bareBurst), Median(bareWrite), Median(pageBurst), Median(pageWrite), Median(burstRatio));
        std::printf("  last write to last: watcher's event %.2f ms, page's log line %.2f ms\n", Median(bareLag),
            Median(pageLag));
    }
    if (incomplete > 0)
        std::printf("  %d rounds lost events or lines and were left out\n", incomplete);

    KavendrelTest::FakeAdb adb;
    adb.SetScenario(QJsonObject { { QStringLiteral("devices"),
        QJsonArray { QJsonObject { { QStringLiteral("serial"), QStringLiteral("SER1") },
            { QStringLiteral("fields"), QStringLiteral("usb:1-1 product:quest model:Quest_3 device:eureka") } } } } });
    const QString deployment = base.path() + QStringLiteral("/deployment");
    makeDeployment(deployment);
    auto deployer = std::make_shared<SlowListing>(
        std::make_shared<Services::AdbDeviceDeployer>(KavendrelTest::FakeAdb::Executable(), false), 2000);
    std::vector<double> pageStalls, baselineStalls;
    for (int round = 0; round < stallRounds; ++round) {
        if (round % 2 == 0) {
            pageStalls.push_back(pageStall(deployer, deployment, stallMs));
            baselineStalls.push_back(baselineStall(deployer, deployment, stallMs));
        } else {
            baselineStalls.push_back(baselineStall(deployer, deployment, stallMs));
            pageStalls.push_back(pageStall(deployer, deployment, stallMs));
        }
    }
    std::printf("\nWindow thread's longest stall, %d rounds of %d ms, listing answered after 2 s, deploying:\n",
        stallRounds, stallMs);
    std::printf("  page (listing on a worker)        median %.1f ms, worst %.1f ms\n", Median(pageStalls), max(pageStalls));
    std::printf("  listing on the window thread      median %.1f ms, worst %.1f ms (page %.3f x)\n",
        Median(baselineStalls), max(baselineStalls), Median(pageStalls) / Median(baselineStalls));
    return 0;
}
