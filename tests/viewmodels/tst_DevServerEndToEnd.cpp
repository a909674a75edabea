// The development server from the Settings page's commands to running processes: the
// loopback back end serves an archive built here, holding the fake server under both
// servers' names; the control server answers the content catalogue on its "--urls" address.

#include "Ferolin.Kavendrel/Models/PageData.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Platform/DevServerPlatform.h"
#include "Ferolin.Kavendrel/Services/DevHttpService.h"
#include "Ferolin.Kavendrel/ViewModels/SettingPageViewModel.h"
#include "tests/apkreader/ZipWriter.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/fakedevserver/FakeDevServer.h"
#include "tests/support/ui/ViewModelFixture.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <chrono>

using namespace Ferolin::Kavendrel;
using ApkTest::MakeZip;
using ApkTest::ZipItem;
using KavendrelTest::LoopbackBackend;
using KavendrelTest::FileTree;
using KavendrelTest::ReadFile;
using KavendrelTest::WriteFile;
using Models::SettingData;
using Platform::DevServerPlatform;
using Services::NotificationType;
using ViewModels::MainViewModel;
using ViewModels::MainViewModelStatus;
using ViewModels::SettingPageViewModel;
using Route = LoopbackBackend::Route;

// The refusedStart table has a QList<ZipItem> column, and QFETCH reads it back out of the test
// data by its registered type.
Q_DECLARE_METATYPE(ApkTest::ZipItem)

namespace {

// Upper bound for the polling waits. They return as soon as their condition holds, so only a
// failing run uses up the minute.
constexpr int LongWaitMs = 60000;

// What the fake wrote about its starts: the lines of its log.
QStringList logOf(const QString& folder, const QString& server)
{
    // The server's name is the log's file name, so each server has a log of its own. Empty parts
    // are skipped so that an empty read gives an empty list; a plain split would give one empty
    // line, and the isEmpty() checks for a server that was not started would fail.
    return QString::fromUtf8(ReadFile(folder + QLatin1Char('/') + server + QStringLiteral(".log")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The lines of the latest start: from its "pid" line on.
QStringList latestStart(const QStringList& log)
{
    // The scan runs from the end because a server started twice has two "pid " lines in one log.
    // From the lines "pid 10", "cwd a", "pid 20", "cwd b" the result is "pid 20", "cwd b".
    for (qsizetype i = log.size() - 1; i >= 0; --i) {
        if (log[i].startsWith(QLatin1String("pid ")))
            return log.mid(i);
    }
    // Without a "pid " line the result is empty; pidOf() makes 0 of that, and alive() answers
    // false for 0.
    return {};
}

// The type is optional in a recorded message, so one sent without a type matches none.
bool sameMessage(const KavendrelTest::FakeMessageService::Message& m, const QString& text, const QString& title,
    NotificationType type)
{
    return m.Text == text && m.Title == title && m.Type == type;
}

// Takes the number after the four characters of "pid ", so "pid 1234" gives 1234. An empty list
// gives 0, since value(0) yields an empty string instead of asserting.
qint64 pidOf(const QStringList& start) { return start.value(0).mid(4).toLongLong(); }

// Collects the "arg " lines in their order, one argument per line. An argument with a blank in it,
// such as a path below the fixture's profile, stays whole here, and one split on its way to the
// server would show up as two entries.
QStringList argumentsOf(const QStringList& start)
{
    QStringList arguments;
    for (const QString& line : start) {
        if (line.startsWith(QLatin1String("arg ")))
            arguments << line.mid(4);
    }
    return arguments;
}

// Running, and not only a zombie waiting for its parent.
bool alive(qint64 pid)
{
    // The line has the form "123 (redis-server) S 1 ...". The name in parentheses may itself hold
    // blanks or a ')', so the last ')' is the only sure mark, and the state letter stands two
    // characters after it: here ')' is at 17 and 'S' at 19.
    const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    // An ended process has no stat text, so the search gives -1. The length is checked as well,
    // because at() must not be called beyond the end.
    if (pid <= 0 || end < 0 || end + 2 >= stat.size())
        return false;
    const char state = stat.at(end + 2);
    return state != 'Z' && state != 'X';
}

// Listening on port 0 lets the system choose a free port. The socket closes when probe leaves its
// scope, which it must, because the control server binds the same port later. The result is 0 if
// listening fails.
int freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QByteArray fakeServer() { return ReadFile(KavendrelTest::FakeDevServerExecutable()); }

QString redisEntry() { return QStringLiteral("dev/redis-server/") + DevServerPlatform::RedisExecutableName(); }
// refusedStart() finds the control server's entry in serverItems() by comparing with this name, so
// both must take it from here.
QString controlEntry() { return QStringLiteral("dev/Ferolin.ControlServer/") + DevServerPlatform::ControlServerExecutableName(); }

// A complete archive as the installer expects it. The two servers carry the executable mode and
// the other files the plain one. The library beside the control server is there for
// startStopAndStartAgain(), which looks for it in the library folder after the start.
QList<ZipItem> serverItems()
{
    // Read once per run and used for both entries: the two servers are the same program and differ
    // in their file name and folder.
    static const QByteArray server = fakeServer();
    return {
        {redisEntry(), server, false, ApkTest::ExecutableMode},
        {QStringLiteral("dev/redis-server/redis.conf"), "port 6379\n", false, ApkTest::PlainMode},
        {controlEntry(), server, false, ApkTest::ExecutableMode},
        {QStringLiteral("dev/Ferolin.ControlServer/libcontrol.so"), "a library", false, ApkTest::PlainMode},
    };
}

// The real back-end client; its content update waits until the fake control server
// listens, which a loaded machine may take longer than the page's pause to reach.
class ListeningHttpService final : public KavendrelTest::FakeDevHttpService {
public:
    // The status text goes on to the real client. The wrapper itself keeps just the log folder,
    // which it polls to learn whether the control server is up.
    ListeningHttpService(QString logFolder, std::shared_ptr<Services::IStatusText> status)
        : m_logFolder(std::move(logFolder))
        , m_real(std::make_shared<Services::DevHttpService>(Services::DevHttpService::DefaultTimeoutMs, std::move(status)))
    {
    }

    QCoro::Task<bool> UpdateContentAsync() override
    {
        // The copy lives in the coroutine's frame and keeps the real client alive until the
        // awaited update below has ended.
        const std::shared_ptr<Services::DevHttpService> real = m_real;
        // Counts the pauses and not the clock: 60000 / 20 gives at most 3000 looks at the log.
        // When they are used up the update is tried all the same, and its result decides.
        for (int waited = 0; waited < LongWaitMs && !listening(); waited += 20) {
            QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(20));
            co_await std::move(pause);
        }
        co_return co_await real->UpdateContentAsync();
    }

private:
    bool listening() const
    {
        // Looks at the latest start alone. On a second Start the log still holds the "listening"
        // line of the first, which must not count for the new process.
        const QStringList start = latestStart(logOf(m_logFolder, QStringLiteral("Ferolin.ControlServer")));
        return start.contains(QStringLiteral("listening"));
    }

    QString m_logFolder;
    std::shared_ptr<Services::DevHttpService> m_real;
};

// A profile whose path holds a blank, with a prepared cache naming the loopback back end,
// the settings pointing at a free loopback port, and the page made with the real client.
struct DevServerFixture : KavendrelTest::ViewModelFixture {
    // The members are initialised in the order they stand here, and the order matters: Home gives
    // the paths, Backend the address that prepare() writes down, and prepare() must have set HOME
    // and the settings before Main is made.
    KavendrelTest::TestHome Home;
    QString Profile = Home.path() + QStringLiteral("/profile with blank");
    QString Logs = Home.path() + QStringLiteral("/logs");
    LoopbackBackend Backend;
    // Always true. The member exists to run prepare() at this point of the initialisation, after
    // Backend and before Main.
    bool Prepared = prepare();
    std::unique_ptr<MainViewModel> Main = MakeMain();
    // Holds a plain pointer to Main, so it is declared after Main, and this handle is released
    // before Main is destroyed.
    std::shared_ptr<MainViewModelStatus> Status = [this] {
        auto status = std::make_shared<MainViewModelStatus>();
        status->Attach(Main.get());
        return status;
    }();
    std::shared_ptr<ListeningHttpService> RealHttp = std::make_shared<ListeningHttpService>(Logs, Status);
    std::unique_ptr<SettingPageViewModel> Page;
    // The status bar's texts in the order they appeared, recorded from the end of the constructor
    // on. Tests compare the whole list, so an extra or missing text fails them.
    QStringList Statuses;

    // The options reach the installer unchanged; refusedStart() uses them to shorten the wait for
    // the response headers. The paths are asked for here, after prepare() has moved HOME to the
    // test's profile.
    DevServerFixture(Services::DevServerInstaller::Options options = {})
    {
        Page = std::make_unique<SettingPageViewModel>(RealHttp, Messages, Box, Status, Network,
            std::make_shared<const Services::DevServerInstaller>(Services::DevServerPaths::ForProfile(), options));
        QObject::connect(Main.get(), &MainViewModel::StatusMessageChanged, Main.get(),
            [this] { Statuses << Main->StatusMessage(); });
    }

    ~DevServerFixture()
    {
        // The servers go with the page; the download's client with the deferred deletions.
        Page.reset();
        // Has to come after the reset, so that deletions posted while the page goes down are
        // delivered too, and before the members go, so that Backend and Home still exist
        // meanwhile.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qunsetenv("KAVENDREL_FAKE_SERVER_LOG");
    }

    bool prepare()
    {
        // HOME comes first, because the settings are saved and the profile's paths worked out
        // further down.
        qputenv("HOME", Profile.toLocal8Bit());
        qputenv("KAVENDREL_FAKE_SERVER_LOG", Logs.toLocal8Bit());
        QDir().mkpath(Logs);
        // The settings are one object for the whole process. Without this a test would begin with
        // the content list and the address of the test before it.
        SettingData::Instance() = SettingData();
        SettingData::Instance().DevServer = QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort()).toStdString();
        SettingData::Instance().Save();
        const Services::DevServerPaths paths = Services::DevServerPaths::ForProfile();
        QDir().mkpath(paths.LibraryFolder);
        // The download address comes from this file, which is how the request for "/dev.zip" ends
        // up at the loopback back end.
        WriteFile(paths.CdnFile, Backend.BaseUrl().toUtf8() + "\n");
        ServeArchive(MakeZip(serverItems()));
        return true;
    }

    // Called again with another archive, this replaces the route set by prepare(), so a test can
    // swap the archive before it presses Start.
    void ServeArchive(const QByteArray& archive)
    {
        Backend.SetRoute("GET", "/dev.zip", Route{.Body = archive.toStdString(), .ContentType = "application/zip"});
    }

    Services::DevServerPaths Paths() const { return Page->Installer().Paths(); }
    QStringList Latest(const char* server) const { return latestStart(logOf(Logs, QString::fromLatin1(server))); }
    // With no message yet the index is -1, for which value() returns an empty message. The waits
    // can therefore poll this before the first notification arrives.
    KavendrelTest::FakeMessageService::Message LastMessage() const { return Messages->Messages.value(Messages->Messages.size() - 1); }

    // Start or Stop, and wait until the page has settled.
    bool Press()
    {
        // One command does both, depending on the page's state. A true result says only that no
        // start is under way any more, not that it succeeded; the caption in DevContent() tells
        // which it was.
        Page->StartStopCommand()->execute();
        return QTest::qWaitFor([this] { return !Page->IsStarting(); }, LongWaitMs);
    }
};

} // namespace

// Each test makes its own DevServerFixture and so has its own profile, logs, back end and control
// server port.
class TestDevServerEndToEnd : public QObject {
    Q_OBJECT

private slots:
    // Start downloads, unpacks, starts both servers where they belong and updates the
    // content against the new server; Stop ends both; the next Start downloads nothing;
    // the exit kills what the page holds.
    void startStopAndStartAgain()
    {
        DevServerFixture f;
        const Services::DevServerPaths p = f.Paths();
        // Executed directly instead of through Press(), to see the state in between: both flags
        // must be set before execute() returns.
        f.Page->StartStopCommand()->execute();
        QVERIFY(f.Page->IsStarting());
        QVERIFY(f.Main->UpdatingFlag);
        QVERIFY(QTest::qWaitFor([&] { return !f.Page->IsStarting(); }, LongWaitMs));

        // The caption names what the next press does, so "Stop" means that the servers run.
        QCOMPARE(f.Page->DevContent(), QStringLiteral("Stop"));
        QVERIFY(!f.Main->UpdatingFlag);
        QCOMPARE(f.Statuses, (QStringList{QStringLiteral("Downloading dev server res..."),
                                 QStringLiteral("Starting dev server..."), QStringLiteral("Started dev server ok.")}));
        QVERIFY(sameMessage(f.LastMessage(), QStringLiteral("Start"), QStringLiteral("Server"), NotificationType::Success));
        QCOMPARE(f.Backend.Count("GET", "/dev.zip"), 1);

        // Copies from the first start. Their process ids are needed again after Stop, when the
        // logs go on growing.
        const QStringList redis = f.Latest("redis-server");
        const QStringList control = f.Latest("Ferolin.ControlServer");
        QVERIFY2(redis.contains(QStringLiteral("cwd ") + p.RedisFolder), qPrintable(redis.join(QLatin1Char('|'))));
        QCOMPARE(argumentsOf(redis), QStringList());
        QVERIFY2(control.contains(QStringLiteral("cwd ") + p.ControlServerFolder), qPrintable(control.join(QLatin1Char('|'))));
        // The library folder lies below the profile with the blank in its path, so the comparison
        // also shows that it arrived as a single argument.
        QCOMPARE(argumentsOf(control),
            (QStringList{QDir(p.LibraryFolder).absolutePath(), QStringLiteral("--urls"), f.Page->DevServer()}));
        // The fake logs its requests, which proves that the content update went to the started
        // control server and not to the loopback back end.
        QVERIFY(control.contains(QStringLiteral("request GET /ZEL/deploy")));
        QVERIFY(alive(pidOf(redis)) && alive(pidOf(control)));
        // The content update ran against the new server.
        const std::vector<Models::ContentEntry> contents{{7, "Ocean Trip", "icon.png"}};
        QVERIFY(SettingData::Instance().ContentList.has_value());
        QCOMPARE(*SettingData::Instance().ContentList, contents);
        QCOMPARE(ReadFile(p.ContentFolder + QStringLiteral("/7_Ocean Trip_icon.png")), QByteArray("picture of Ocean Trip/icon.png"));
        // The installation's libraries went to the cache.
        QCOMPARE(ReadFile(p.LibraryFolder + QStringLiteral("/libcontrol.so")), QByteArray("a library"));
        // The library was moved, not copied.
        QVERIFY(!QFileInfo::exists(p.ControlServerFolder + QStringLiteral("/libcontrol.so")));

        QVERIFY(f.Press());
        QCOMPARE(f.Page->DevContent(), QStringLiteral("Start"));
        // Stop may settle before the processes are gone, so their end is waited for.
        QVERIFY(QTest::qWaitFor([&] { return !alive(pidOf(redis)) && !alive(pidOf(control)); }, LongWaitMs));

        f.Statuses.clear();
        QVERIFY(f.Press());
        QCOMPARE(f.Page->DevContent(), QStringLiteral("Stop"));
        // Still 1: the second start uses the installation the first one left.
        QCOMPARE(f.Backend.Count("GET", "/dev.zip"), 1);
        QCOMPARE(f.Statuses, (QStringList{QStringLiteral("Starting dev server..."), QStringLiteral("Started dev server ok.")}));
        const qint64 redisAgain = pidOf(f.Latest("redis-server"));
        const qint64 controlAgain = pidOf(f.Latest("Ferolin.ControlServer"));
        QVERIFY(redisAgain != pidOf(redis) && alive(redisAgain) && alive(controlAgain));

        // The checks follow without a wait, since no event loop runs after the exit: the servers
        // must be dead when the call returns.
        f.Page->OnDesktopExit();
        QVERIFY(!alive(redisAgain));
        QVERIFY(!alive(controlAgain));
    }

    // Reset stops the page's servers and those an earlier run left in "dev", but not a
    // server of the same name that lies elsewhere.
    void resetStopsOnlyThisProgramsServers()
    {
        DevServerFixture f;
        QVERIFY(f.Press());
        QCOMPARE(f.Page->DevContent(), QStringLiteral("Stop"));
        const qint64 redis = pidOf(f.Latest("redis-server"));
        const qint64 control = pidOf(f.Latest("Ferolin.ControlServer"));

        // The folder and the executable have the same names as the page's own redis server. Only
        // the full path tells them apart, and that is what the reset has to go by.
        const QString elsewhere = f.Home.path() + QStringLiteral("/other program/redis-server/") + DevServerPlatform::RedisExecutableName();
        QVERIFY(WriteFile(elsewhere, fakeServer()));
        // QProcess can start the written copy only with the owner's execute permission.
        QVERIFY(QFile::setPermissions(elsewhere, QFile::permissions(elsewhere) | QFileDevice::ExeOwner));
        // Both are children of this test, so the page holds no handle to either. The leftover runs
        // the installed executable and has to be found by its path.
        QProcess outsider, leftover;
        outsider.start(elsewhere, {});
        leftover.start(f.Paths().RedisExecutable, {});
        QVERIFY(outsider.waitForStarted(LongWaitMs));
        QVERIFY(leftover.waitForStarted(LongWaitMs));

        f.Page->ResetCommand()->execute();
        QCOMPARE(f.Page->DevContent(), QStringLiteral("Start"));
        QVERIFY(QTest::qWaitFor([&] { return f.LastMessage().Text == QStringLiteral("Reset"); }, LongWaitMs));
        QVERIFY(sameMessage(f.LastMessage(), QStringLiteral("Reset"), QStringLiteral("DevServer"), NotificationType::Success));
        QVERIFY(QTest::qWaitFor([&] { return !alive(redis) && !alive(control); }, LongWaitMs));
        // The state is asked first because waitForFinished() returns false for a process that has
        // already ended.
        QVERIFY(leftover.state() == QProcess::NotRunning || leftover.waitForFinished(LongWaitMs));
        QCOMPARE(outsider.state(), QProcess::Running);
        outsider.kill();
        outsider.waitForFinished(LongWaitMs);
    }

    // A reset while a start is under way ends that start at its next step: nothing is
    // started behind the reset, and nothing stays set.
    void resetDuringAStartEndsIt()
    {
        DevServerFixture f;
        f.Page->StartStopCommand()->execute();
        QVERIFY(f.Page->IsStarting());
        // No event loop runs between the two commands, so the reset arrives while the start is
        // still at its first wait.
        f.Page->ResetCommand()->execute();
        QVERIFY(QTest::qWaitFor([&] { return !f.Page->IsStarting(); }, LongWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return f.LastMessage().Text == QStringLiteral("Reset"); }, LongWaitMs));

        QCOMPARE(f.Page->DevContent(), QStringLiteral("Start"));
        QVERIFY(!f.Main->UpdatingFlag);
        QCOMPARE(f.Main->StatusMessage(), QStringLiteral("The dev server start was stopped by Reset."));
        // The whole logs are checked, not just the latest start: neither server may have run even
        // for a moment.
        QVERIFY(logOf(f.Logs, QStringLiteral("redis-server")).isEmpty());
        QVERIFY(logOf(f.Logs, QStringLiteral("Ferolin.ControlServer")).isEmpty());
        // The next start goes ahead.
        QVERIFY(f.Press());
        QCOMPARE(f.Page->DevContent(), QStringLiteral("Stop"));
    }

    // Each row spoils one thing. The failure column is a part of the expected status text, and
    // redisStarted tells whether the start got far enough to launch the first server.
    void refusedStart_data()
    {
        QTest::addColumn<QList<ZipItem>>("extra");
        QTest::addColumn<bool>("runnableControlServer");
        QTest::addColumn<bool>("wrongDigest");
        QTest::addColumn<int>("headersTimeoutMs"); // 0: the default
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("redisStarted");
        // From the unpacking folder "dev/.." leads back to that folder and the second ".." one
        // level above it.
        QTest::newRow("parent folder entry") << QList<ZipItem>{{QStringLiteral("dev/../../escaped.txt"), "escaped"}} << true
                                             << false << 0 << QStringLiteral("parent folder") << false;
        // The link lies in "dev/redis-server", so its target of three steps up is one level above
        // the unpacking folder; the second entry would then be written through the link.
        QTest::newRow("symbolic link")
            << QList<ZipItem>{{QStringLiteral("dev/redis-server/out"), "../../..", false, ApkTest::SymbolicLinkMode},
                   {QStringLiteral("dev/redis-server/out/escaped.txt"), "escaped"}}
            << true << false << 0 << QStringLiteral("symbolic link") << false;
        QTest::newRow("digest mismatch") << QList<ZipItem>{} << true << true << 0 << QStringLiteral("does not match") << false;
        QTest::newRow("silent host") << QList<ZipItem>{} << true << false << 300 << QStringLiteral("did not answer") << false;
        // The only row in which the installation succeeds: redis is already running when the
        // control server fails, so it has to be stopped again.
        QTest::newRow("control server cannot run")
            << QList<ZipItem>{} << false << false << 0 << QStringLiteral("control server") << true;
    }

    // A refused start writes nothing outside the cache, leaves nothing running behind its
    // "Start" caption, clears the updating flag and says why in the status bar and in an
    // error notification.
    void refusedStart()
    {
        QFETCH(QList<ZipItem>, extra);
        QFETCH(bool, runnableControlServer);
        QFETCH(bool, wrongDigest);
        QFETCH(int, headersTimeoutMs);
        QFETCH(QString, failure);
        QFETCH(bool, redisStarted);
        Services::DevServerInstaller::Options options;
        if (headersTimeoutMs > 0)
            options.HeadersTimeoutMs = headersTimeoutMs;
        DevServerFixture f(options);
        const Services::DevServerPaths p = f.Paths();
        QList<ZipItem> items;
        for (const ZipItem& item : serverItems()) {
            if (item.name != controlEntry() || runnableControlServer)
                items.append(item);
        }
        // The entry unpacks as an executable, but the interpreter it names does not exist, so the
        // failure comes at the launch and not before.
        if (!runnableControlServer)
            items.append({controlEntry(), "#!/no/such/interpreter\n", false, ApkTest::ExecutableMode});
        items.append(extra);
        const QByteArray archive = MakeZip(items);
        // The headers come after ten minutes, far beyond both the 300 ms allowed here and the
        // minute Press() waits. Without the time limit the press would fail.
        if (headersTimeoutMs > 0)
            f.Backend.SetRoute("GET", "/dev.zip", Route{.Body = archive.toStdString(), .DelayBeforeHeadersMs = 600000});
        else
            f.ServeArchive(archive);
        // A digest of the right length for SHA-256 in hexadecimal, but not that of the archive.
        if (wrongDigest)
            QVERIFY(WriteFile(p.DigestFile, QByteArray(64, 'a')));
        const QString cache = QFileInfo(p.CacheFolder).fileName();
        // The negative lookahead drops the paths inside the cache folder, which a start may
        // change, and keeps the rest of the profile for the comparison at the end.
        const QStringList before = FileTree(f.Profile).filter(QRegularExpression(QStringLiteral("^(?!.Ferolin/") + cache + QLatin1Char(')')));

        QVERIFY(f.Press());
        QCOMPARE(f.Page->DevContent(), QStringLiteral("Start"));
        QVERIFY(!f.Main->UpdatingFlag);
        QVERIFY2(f.Main->StatusMessage().contains(failure), qPrintable(f.Main->StatusMessage()));
        QVERIFY(sameMessage(f.LastMessage(), f.Main->StatusMessage(), QStringLiteral("Server"), NotificationType::Error));
        QVERIFY(logOf(f.Logs, QStringLiteral("Ferolin.ControlServer")).isEmpty());
        const QStringList redis = f.Latest("redis-server");
        QCOMPARE(!redis.isEmpty(), redisStarted);
        // In this row the archive was installed properly, so the checks below, which expect no
        // installation, do not apply.
        if (redisStarted) {
            QVERIFY(QTest::qWaitFor([&] { return !alive(pidOf(redis)); }, LongWaitMs));
            return;
        }
        QCOMPARE(FileTree(f.Profile).filter(QRegularExpression(QStringLiteral("^(?!.Ferolin/") + cache + QLatin1Char(')'))), before);
        QVERIFY(!f.Page->Installer().IsInstalled());
        // What remains is what prepare() and this test put there; neither the rejected archive nor
        // anything unpacked from it is kept.
        if (wrongDigest)
            QCOMPARE(FileTree(p.CacheFolder), (QStringList{QStringLiteral("cdn.txt"), QStringLiteral("dev.zip.sha256"), QStringLiteral("dll")}));
    }
};

// A core application is enough, since no window is shown. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDevServerEndToEnd)
#include "tst_DevServerEndToEnd.moc"
