/*
 * Drives DeployPageViewModel through its commands, its folder box and single ticks of its poll,
 * then checks its properties, log lines, notifications and the files on disk. For most tests
 * DeployFixture builds the page; a test sets a scenario on the fake bridge, calls Poll to get
 * rows, selects a row and executes a command. Listing, registration and deployment finish after
 * the call that starts them, so their results are awaited with QTRY macros.
 * SettingData::Instance() is shared by the whole process, and the fixture resets it before it
 * builds the page.
 */
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Services/AdbDeviceDeployer.h"
#include "Ferolin.Kavendrel/Services/DevHttpService.h"
#include "Ferolin.Kavendrel/Utils/CultureFormat.h"
#include "Ferolin.Kavendrel/ViewModels/DeployPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/InitFolderWatch.h"
#include "Ferolin.Kavendrel/ViewModels/ServerPageViewModel.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/fakeadb/FakeAdb.h"
#include "tests/support/ui/FakeDevHttpService.h"
#include "tests/support/ui/FakeFolderPicker.h"
#include "tests/support/ui/FakeMessageService.h"
#include "tests/viewmodels/FakeFolderWatcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace Ferolin::Kavendrel;
using KavendrelTest::FakeAdb;
using KavendrelTest::LoopbackBackend;
using KavendrelTest::ReadFile;
using KavendrelTest::WriteFile;
using Models::SettingData;
using Services::AdbDeviceInfo;
using Services::NotificationType;
using ViewModels::AdbDevice;
using ViewModels::DeployPageViewModel;

namespace {

const QString MacA = QStringLiteral("2c:26:17:aa:00:01");
const QString MacB = QStringLiteral("2c:26:17:aa:00:02");
// One fixed time for the page's clock, so a log line can be compared whole, time stamp included.
const QDateTime Noon(QDate(2031, 5, 6), QTime(12, 0, 0));

struct FixedClock final : Utils::IClock {
    QDateTime Now() const override { return Noon; }
};

// One attached headset as the fake bridge lists it. An empty mac leaves wlan0 out, and the page
// then shows an empty Mac; underscores in model become blanks in the row's name, so Pico_4 is
// shown as Pico 4.
QJsonObject headset(const QString& serial, const QString& mac, const QString& model = QStringLiteral("Quest_3"))
{
    QJsonObject device { { QStringLiteral("serial"), serial },
        { QStringLiteral("fields"), QStringLiteral("usb:1-1 product:quest model:%1 device:eureka").arg(model) } };
    if (!mac.isEmpty())
        device.insert(QStringLiteral("wlan0"), mac);
    return device;
}

QJsonObject scenario(const QJsonArray& devices) { return QJsonObject { { QStringLiteral("devices"), devices } }; }

// What a log line says after its time stamp.
QString stamped(const QString& message) { return QLatin1Char('[') + Utils::GeneralDateTime(Noon) + QStringLiteral("]:") + message; }

// Test package files hold their package name as text.
QString readTestPackageName(const QString& path)
{
    // Handed to the deployer as its way to read a package's name, so a test's .apk needs no real
    // package format; trimmed drops a line end.
    const QByteArray text = ReadFile(path).trimmed();
    return QString::fromUtf8(text);
}

// The page with the fake bridge, the loopback back end behind the development switch, a
// fake folder picker and watcher, in a HOME of its own. The poll's timer is stopped: the
// test ticks it.
struct DeployFixture {
    // Members are destroyed in reverse order, so page goes first. The factory it was given holds a
    // pointer to watchers, which therefore has to be declared above it.
    KavendrelTest::TestHome home;
    FakeAdb adb;
    LoopbackBackend backend;
    KavendrelTest::FakeWatchers watchers;
    std::shared_ptr<Services::DevHttpService> http = std::make_shared<Services::DevHttpService>();
    std::shared_ptr<Services::AdbDeviceDeployer> deployer
        = std::make_shared<Services::AdbDeviceDeployer>(FakeAdb::Executable(), false, readTestPackageName);
    std::shared_ptr<KavendrelTest::FakeMessageService> messages = std::make_shared<KavendrelTest::FakeMessageService>();
    std::shared_ptr<KavendrelTest::FakeFolderPicker> picker = std::make_shared<KavendrelTest::FakeFolderPicker>();
    std::unique_ptr<DeployPageViewModel> page;

    // A null argument means the fixture's own client or deployer; a test that has to control when
    // an answer comes passes its own.
    explicit DeployFixture(std::shared_ptr<Services::IDevHttpService> client = nullptr,
        std::shared_ptr<Services::IDeviceDeployer> bridge = nullptr)
    {
        SettingData& settings = SettingData::Instance();
        // Clears what an earlier test left in the shared settings. It has to come before DevServer
        // is set, or the back end's address would be wiped with the rest.
        settings = SettingData();
        settings.DevServer = (backend.BaseUrl() + QStringLiteral("/dev")).toStdString();
        page = std::make_unique<DeployPageViewModel>(client ? client : http,
            bridge ? bridge : std::static_pointer_cast<Services::IDeviceDeployer>(deployer), messages, picker,
            std::make_shared<FixedClock>(), watchers.Factory());
        // A running timer would add listings between a test's own ticks and upset the counts of
        // calls and signals.
        page->findChild<QTimer*>(QStringLiteral("DevicesPoll"))->stop();
    }

    QStringList Log() const { return page->LogLines()->Lines(); }
    // With an empty log the index is -1, for which value() gives an empty string instead of
    // failing.
    QString LastLog() const { return Log().value(Log().size() - 1); }

    // One tick of the poll, waited for until the listing is merged.
    void Poll()
    {
        // A tick does nothing while the page is hidden, so it is shown first.
        page->SetIsShown(true);
        page->OnDevicesTick();
        // The tick has to have started a listing by now; otherwise the wait below would pass at
        // once with nothing merged. A failed check leaves this helper only, and the calling test
        // runs on.
        QVERIFY(page->IsListing());
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsListing(), 60000);
    }

    AdbDevice* Row(const QString& serial) const { return page->Devices()->Find(serial); }

    // "init.json" in the program's data folder, which Deploy needs.
    void WriteOwnInitJson(const QByteArray& text = QByteArrayLiteral("{}"))
    {
        QVERIFY(WriteFile(SettingData::InitJsonFile(), text));
    }
};

} // namespace

class TestDeployPageViewModel : public QObject {
    Q_OBJECT

public slots:
    // QDesktopServices calls the handler by its name, so this has to stay a slot.
    void openUrl(const QUrl& url) { m_opened.append(url.toString()); }

private:
    QStringList m_opened;

private slots:
    void freshPage()
    {
        DeployFixture f;
        DeployPageViewModel& page = *f.page;
        QCOMPARE(page.Wifi(), QStringLiteral("Parlo-Wifi"));
        QCOMPARE(page.WifiPass(), QString());
        QCOMPARE(page.Url(), QString());
        QCOMPARE(page.Debug(), true);
        QCOMPARE(page.QuitFlag(), false);
        QCOMPARE(page.InitFolder(), SettingData::AppPath());
        QCOMPARE(page.DeviceId(), 0);
        QCOMPARE(page.Devices()->Count(), 0);
        QCOMPARE(page.SelectedDevice(), nullptr);
        QCOMPARE(page.LogLines()->Count(), 0);
        QCOMPARE(page.IsDeploying(), false);
        // No watch until the folder changes.
        QCOMPARE(f.watchers.Made, 0);
        // These three work with no headset selected; the three below need at least a selected row.
        for (Utils::Command* always : { page.BuyCommand(), page.SaveCommand(), page.SelectFolderCommand() })
            QVERIFY(always->canExecute());
        for (Utils::Command* needsHeadset : { page.RegisterCommand(), page.DeployCommand(), page.TestCommand() })
            QVERIFY(!needsHeadset->canExecute());
        // Two calls give the same object, so a connection made to the command stays good.
        QCOMPARE(page.SaveCommand(), page.SaveCommand());
        auto* timer = page.findChild<QTimer*>(QStringLiteral("DevicesPoll"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 1000);
    }

    void buyOpensTheMakersPage()
    {
        DeployFixture f;
        // No test opens the real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        // The handler is called during execute, so it can be removed straight afterwards.
        f.page->BuyCommand()->execute();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(m_opened, QStringList { QString::fromLatin1(ViewModels::ServerPageViewModel::MakerUrl) });
    }

    void initConfigOnEveryVisit_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("devFlag");
        // Five values in a fixed order; <dev> stands for the back end's address, which is known
        // only once the fixture runs.
        QTest::addColumn<QStringList>("expected"); // Wifi, WifiPass, Url, Debug, QuitFlag
        QTest::newRow("no file, development server") << QByteArray() << true
                                                     << QStringList { "edited", "pass", "<dev>", "true", "true" };
        // With DevFlag off the default address is filled in. In both rows without a file the other
        // four values keep what was typed.
        QTest::newRow("no file, content-and-device service")
            << QByteArray() << false << QStringList { "edited", "pass", SettingData::DefaultZelServer, "true", "true" };
        QTest::newRow("own file") << QByteArray("{\"Wifi\":\"Venue\",\"WifiPass\":\"s3cret\",\"Debug\":false,"
                                                "\"ZELHttpUrl\":\"http://10.0.0.2:8000\",\"QuitFlag\":false}")
                                  << true << QStringList { "Venue", "s3cret", "http://10.0.0.2:8000", "false", "false" };
        QTest::newRow("own file with a byte-order mark, members missing")
            << QByteArray("\xEF\xBB\xBF{\"Wifi\":\"Venue\"}") << true
            << QStringList { "Venue", "", "<none>", "false", "false" };
        // Unreadable content changes nothing, not even Url, which a missing file does replace.
        QTest::newRow("broken file") << QByteArray("{\"Wifi\":") << true
                                     << QStringList { "edited", "pass", "typed", "true", "true" };
        QTest::newRow("null file") << QByteArray("null") << true << QStringList { "edited", "pass", "typed", "true", "true" };
    }

    void initConfigOnEveryVisit()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, devFlag);
        QFETCH(QStringList, expected);

        DeployFixture f;
        SettingData::Instance().DevFlag = devFlag;
        // A null array means no file, which differs from a file with the text null.
        if (!file.isNull())
            f.WriteOwnInitJson(file);
        DeployPageViewModel& page = *f.page;
        // Every visit, not only the first: edits made meanwhile give way to the file.
        for (int visit = 0; visit < 2; ++visit) {
            page.SetWifi(QStringLiteral("edited"));
            page.SetWifiPass(QStringLiteral("pass"));
            page.SetUrl(QStringLiteral("typed"));
            page.SetDebug(true);
            page.SetQuitFlag(true);
            page.SetIsShown(true);
            const QString url = expected[2] == QLatin1String("<dev>") ? f.backend.BaseUrl() + QStringLiteral("/dev") : expected[2];
            QCOMPARE(page.Wifi(), expected[0]);
            QCOMPARE(page.WifiPass(), expected[1]);
            QCOMPARE(page.Url(), url);
            QCOMPARE(page.Debug(), expected[3] == QLatin1String("true"));
            QCOMPARE(page.QuitFlag(), expected[4] == QLatin1String("true"));
            // Hiding the page makes the next SetIsShown(true) a new visit.
            page.SetIsShown(false);
        }
        QCOMPARE(page.LogLines()->Count(), 0);
    }

    void saveWritesTheStartUpFileAndKeepsTheOperatorsFiles()
    {
        DeployFixture f;
        QTemporaryDir install;
        // The folder already holds the operator's files. Of these init.json is to be replaced and
        // the others left byte for byte.
        QVERIFY(WriteFile(install.filePath("init.json"), "old"));
        QVERIFY(WriteFile(install.filePath("cmd.txt"), "adb shell ls\r\n"));
        QVERIFY(WriteFile(install.filePath("Devices.csv"), "#mac,id\naa,1\n"));
        QVERIFY(QDir().mkpath(install.filePath("apk")));
        QVERIFY(WriteFile(install.filePath("apk/game.apk"), "com.example.game"));
        DeployPageViewModel& page = *f.page;
        page.SetWifi(QStringLiteral("Venue-5G"));
        page.SetWifiPass(QStringLiteral("p\u00e4ss \"1\""));
        page.SetUrl(QStringLiteral("http://10.0.0.2:8000"));
        page.SetQuitFlag(true);
        f.picker->Answer = install.path();

        page.SaveCommand()->execute();
        // The picker's answer arrives through a coroutine, so the save is awaited. Its log line is
        // the sign that it is over, and the files are read after that.
        QTRY_COMPARE(page.LogLines()->Count(), 1);
        QCOMPARE(f.picker->Questions.size(), 1);
        QCOMPARE(f.picker->Questions[0].Title, QStringLiteral("Select init.json Save Path"));
        QCOMPARE(f.picker->Questions[0].StartFolder, SettingData::AppPath());
        // Compared byte for byte: CRLF line ends, none after the last brace, two blanks of indent,
        // and four-digit escapes for the quotation marks and the letter outside ASCII. The test
        // sets none of the last five members, so these are their defaults.
        QCOMPARE(ReadFile(install.filePath("init.json")),
            QByteArray("{\r\n"
                       "  \"Wifi\": \"Venue-5G\",\r\n"
                       "  \"WifiPass\": \"p\\u00E4ss \\u00221\\u0022\",\r\n"
                       "  \"Debug\": true,\r\n"
                       "  \"ZELHttpUrl\": \"http://10.0.0.2:8000\",\r\n"
                       "  \"QuitFlag\": true,\r\n"
                       "  \"IsAutoDevice\": false,\r\n"
                       "  \"DefaultContentID\": 0,\r\n"
                       "  \"TimeoutServer\": 20000,\r\n"
                       "  \"TimeoutClient\": 3000,\r\n"
                       "  \"IsDownSpace\": false\r\n"
                       "}"));
        QCOMPARE(ReadFile(install.filePath("cmd.txt")), QByteArray("adb shell ls\r\n"));
        QCOMPARE(ReadFile(install.filePath("Devices.csv")), QByteArray("#mac,id\naa,1\n"));
        QCOMPARE(ReadFile(install.filePath("apk/game.apk")), QByteArray("com.example.game"));
        // apk was there before and the other three are made by the save. The folder's name is the
        // message, so a failure tells which one is missing.
        for (const char* folder : { "deploy", "map", "apk", "Contents" })
            QVERIFY2(QFileInfo(install.filePath(folder)).isDir(), folder);
        QCOMPARE(page.InitFolder(), install.path());
        // One start, on the saved folder: saving also moves the page and its watch there.
        QCOMPARE(f.watchers.Last->Starts, QStringList { install.path() });
        QCOMPARE(f.LastLog(), stamped(QStringLiteral("Save config: ") + QDir::toNativeSeparators(install.filePath("init.json"))));
    }

    void saveIntoANewFolderWritesTheSkeleton()
    {
        DeployFixture f;
        QTemporaryDir install;
        f.picker->Answer = install.path();
        f.page->SaveCommand()->execute();
        QTRY_COMPARE(f.page->LogLines()->Count(), 1);
        // In a folder without cmd.txt and Devices.csv, both are written with a single comment line
        // and no line end; where they exist, as in the test above, they are kept.
        QCOMPARE(ReadFile(install.filePath("cmd.txt")), QByteArray("# adb cmd"));
        QCOMPARE(ReadFile(install.filePath("Devices.csv")), QByteArray("#mac,id"));
        QVERIFY(ReadFile(install.filePath("init.json")).contains("\"Wifi\": \"Parlo-Wifi\""));
        // Hidden entries are included, so a temporary file left behind would show.
        QStringList entries = QDir(install.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Sorting again puts capitals before small letters, whatever order the directory listing
        // uses.
        entries.sort();
        QCOMPARE(entries, (QStringList { "Contents", "Devices.csv", "apk", "cmd.txt", "deploy", "init.json", "map" }));
    }

    void aFullDiskFailsTheSaveAndKeepsTheOldFile()
    {
        DeployFixture f;
        QTemporaryDir install;
        QVERIFY(WriteFile(install.filePath("init.json"), "{\"Wifi\":\"old\"}"));
        f.picker->Answer = install.path();
        {
            // The new init.json is longer than this limit and the old one, with 14 characters, is
            // shorter, so writing the new one fails. limit ends with the block, after the failure
            // has been logged.
            KavendrelTest::FileSizeLimit limit(64);
            if (!limit.IsActive())
                QSKIP("No file-size limit on this system.");
            f.page->SaveCommand()->execute();
            QTRY_COMPARE(f.page->LogLines()->Count(), 1);
        }
        QCOMPARE(ReadFile(install.filePath("init.json")), QByteArray("{\"Wifi\":\"old\"}"));
        const QString line = f.LastLog();
        QVERIFY2(line.startsWith(stamped(QStringLiteral("Save to selected folder failed: Cannot write '"))), qPrintable(line));
        QVERIFY2(line.contains(QLatin1String("File too large")), qPrintable(line));
        // Nothing half-made: the folder was not taken, and no copy is left beside the file.
        QCOMPARE(f.page->InitFolder(), SettingData::AppPath());
        // init.json alone: the skeleton's folders and lists are not made either when the save
        // fails.
        QCOMPARE(QDir(install.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { "init.json" });
    }

    void aFolderPickedOrNot_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("save, cancelled") << true << std::optional<QString>();
        QTest::newRow("save, blank") << true << std::optional<QString>(QStringLiteral("  "));
        QTest::newRow("folder, cancelled") << false << std::optional<QString>();
        QTest::newRow("folder, blank") << false << std::optional<QString>(QString());
        QTest::newRow("folder, chosen") << false << std::optional<QString>(QStringLiteral("<chosen>"));
    }

    void aFolderPickedOrNot()
    {
        QFETCH(bool, save);
        QFETCH(std::optional<QString>, answer);

        DeployFixture f;
        QTemporaryDir chosen;
        // An empty optional compares unequal to any text, so the cancelled rows need no check of
        // their own.
        const bool picked = answer == QStringLiteral("<chosen>");
        f.picker->Answer = picked ? std::optional<QString>(chosen.path()) : answer;
        (save ? f.page->SaveCommand() : f.page->SelectFolderCommand())->execute();
        QTRY_COMPARE(f.picker->Questions.size(), 1);
        QCOMPARE(f.picker->Questions[0].Title,
            save ? QStringLiteral("Select init.json Save Path") : QStringLiteral("Select Publish Save Path"));
        QCOMPARE(f.picker->Questions[0].StartFolder, SettingData::AppPath());
        if (picked) {
            QTRY_COMPARE(f.Log(), QStringList { stamped(QStringLiteral("Select : ") + chosen.path()) });
            QCOMPARE(f.page->InitFolder(), chosen.path());
            QCOMPARE(f.watchers.Last->Starts, QStringList { chosen.path() });
            // Choosing what to deploy writes nothing.
            QVERIFY(QDir(chosen.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
            return;
        }
        // Nothing written, nothing logged, nothing watched.
        QTest::qWait(0);
        // There is no sign to wait for when nothing happens; the turn of the event loop above
        // gives late work the chance to run before these checks.
        QCOMPARE(f.Log(), QStringList());
        QCOMPARE(f.page->InitFolder(), SettingData::AppPath());
        QCOMPARE(f.watchers.Made, 0);
        QVERIFY(!QFileInfo::exists(SettingData::InitJsonFile()));
        QVERIFY(QDir(chosen.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // Without a window there is nobody to ask: nothing is written and nothing logged.
    void withoutAPickerNothingIsChosen()
    {
        KavendrelTest::TestHome home;
        KavendrelTest::FakeWatchers watchers;
        // Only the watcher factory is given. The null picker is the case under test, and the other
        // null services show that these two commands do not need them.
        DeployPageViewModel page(nullptr, nullptr, nullptr, nullptr, nullptr, watchers.Factory());
        page.SaveCommand()->execute();
        page.SelectFolderCommand()->execute();
        QTest::qWait(0);
        QCOMPARE(page.LogLines()->Count(), 0);
        QCOMPARE(page.InitFolder(), SettingData::AppPath());
        QVERIFY(!QFileInfo::exists(SettingData::InitJsonFile()));
        QCOMPARE(watchers.Made, 0);
    }

    // The folder box sends its text when editing ends. Only a folder that is there
    // becomes InitFolder; the root and the home folder itself are never watched.
    void folderBoxCommits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folder");   // InitFolder afterwards; "<same>": the text
        QTest::addColumn<QStringList>("starts"); // the watcher's starts
        QTest::addColumn<QStringList>("log");
        QTest::newRow("existing folder") << "<install>" << "<same>" << QStringList { "<install>" } << QStringList();
        QTest::newRow("missing folder") << "<install>/nothing" << "<data>" << QStringList()
                                        << QStringList { "Folder not found: <install>/nothing" };
        QTest::newRow("a file") << "<install>/init.json" << "<data>" << QStringList()
                                << QStringList { "Folder not found: <install>/init.json" };
        QTest::newRow("relative") << "inst" << "<data>" << QStringList() << QStringList { "Folder not found: inst" };
        // InitFolder itself reads empty here; the data folder takes its place when a deployment
        // starts.
        QTest::newRow("blank: back to the data folder") << "" << "" << QStringList() << QStringList();
        // The root and the home folder are accepted as InitFolder, but no watcher is started and a
        // log line says why.
        QTest::newRow("the root") << "/" << "/" << QStringList()
                                  << QStringList { "[InitFolder] Watcher error: / is the root of the file system, "
                                                   "not an installation folder." };
        QTest::newRow("the home folder") << "<home>" << "<home>" << QStringList()
                                         << QStringList { "[InitFolder] Watcher error: <home> is the home folder "
                                                          "itself, not an installation folder." };
    }

    void folderBoxCommits()
    {
        QFETCH(QString, text);
        QFETCH(QString, folder);
        QFETCH(QStringList, starts);
        QFETCH(QStringList, log);

        DeployFixture f;
        QTemporaryDir install;
        QVERIFY(WriteFile(install.filePath("init.json"), "{}"));
        // Takes a copy, since replace changes the text in place. The placeholders stand for paths
        // that are known only once the test runs.
        auto fill = [&](QString value) {
            value.replace(QLatin1String("<install>"), install.path());
            value.replace(QLatin1String("<home>"), QDir::homePath());
            value.replace(QLatin1String("<data>"), SettingData::AppPath());
            return value;
        };
        const QString committed = fill(text);
        f.page->CommitInitFolder(committed);
        QCOMPARE(f.page->InitFolder(), folder == QLatin1String("<same>") ? committed : fill(folder));
        QStringList expectedStarts;
        for (const QString& start : starts)
            expectedStarts.append(fill(start));
        // Last is null when no watcher was made, which counts as no starts.
        QCOMPARE(f.watchers.Last ? f.watchers.Last->Starts : QStringList(), expectedStarts);
        QStringList expectedLog;
        for (const QString& line : log)
            expectedLog.append(stamped(fill(line)));
        QCOMPARE(f.Log(), expectedLog);
    }

    void pollMergesByIdentity()
    {
        DeployFixture f;
        f.adb.SetScenario(scenario({ headset("SERA", MacA), headset("SERB", MacB, "Pico_4") }));
        f.Poll();
        DeployPageViewModel& page = *f.page;
        QCOMPARE(page.Devices()->Count(), 2);
        // These pointers are kept over the next polls to prove that rows are updated and not
        // replaced.
        AdbDevice* a = f.Row("SERA");
        AdbDevice* b = f.Row("SERB");
        QVERIFY(a && b);
        QCOMPARE(page.Devices()->Rows(), (QList<AdbDevice*> { a, b }));
        QCOMPARE(b->Name(), QStringLiteral("Pico 4"));
        QCOMPARE(b->Mac(), MacB);
        QCOMPARE(b->Id(), QStringLiteral("<None>"));
        page.SetSelectedDevice(b);
        // Stands in for a registration: the listing carries no id, so a merge that overwrote the
        // row would lose it.
        b->SetId(QStringLiteral("X042"));
        QVERIFY(page.RegisterCommand()->canExecute());
        QVERIFY(page.TestCommand()->canExecute());

        // The model changes and a third headset comes: B keeps its row, its id and the
        // selection.
        f.adb.SetScenario(scenario({ headset("SERC", ""), headset("SERA", MacA), headset("SERB", MacB, "Pico_4_Ultra") }));
        // SERC is listed first but gets the row after A and B: a new serial is appended and the
        // order of the listing is not followed.
        f.Poll();
        QCOMPARE(page.Devices()->Count(), 3);
        QCOMPARE(f.Row("SERB"), b);
        QCOMPARE(b->Name(), QStringLiteral("Pico 4 Ultra"));
        QCOMPARE(b->Id(), QStringLiteral("X042"));
        QCOMPARE(page.SelectedDevice(), b);
        QCOMPARE(page.Devices()->Rows().mid(0, 2), (QList<AdbDevice*> { a, b }));
        QCOMPARE(f.Row("SERC")->Mac(), QString());

        // Another headset goes: the selection stays.
        f.adb.SetScenario(scenario({ headset("SERB", MacB, "Pico_4_Ultra"), headset("SERC", "") }));
        f.Poll();
        QCOMPARE(page.Devices()->Count(), 2);
        QCOMPARE(page.SelectedDevice(), b);

        // The selected one is unplugged: nothing is selected, not a neighbour, and the
        // three commands are disabled.
        QSignalSpy selection(&page, &DeployPageViewModel::SelectedDeviceChanged);
        // The spy above was made after the earlier polls, so it counts this removal alone.
        f.adb.SetScenario(scenario({ headset("SERC", "") }));
        f.Poll();
        QCOMPARE(page.Devices()->Count(), 1);
        QCOMPARE(page.SelectedDevice(), nullptr);
        // One signal, straight to null; passing through a neighbour would give two.
        QCOMPARE(selection.count(), 1);
        QVERIFY(!page.RegisterCommand()->canExecute());
        QVERIFY(!page.DeployCommand()->canExecute());
        QVERIFY(!page.TestCommand()->canExecute());
        QCOMPARE(page.LogLines()->Count(), 0);
    }

    void aSerialListedTwiceKeepsOneRow()
    {
        DeployFixture f;
        QJsonObject twice = scenario({ headset("SERA", MacA) });
        twice.insert(QStringLiteral("devicesOutput"),
            QStringLiteral("List of devices attached\n"
                           "SERA           device usb:1-1 product:quest model:First device:eureka\n"
                           "SERA           device usb:1-2 product:quest model:Second device:eureka\n\n"));
        f.adb.SetScenario(twice);
        f.Poll();
        QCOMPARE(f.page->Devices()->Count(), 1);
        // The later of the two lines names the row.
        QCOMPARE(f.Row("SERA")->Name(), QStringLiteral("Second"));
    }

    void pollsOnlyWhileShown()
    {
        DeployFixture f;
        f.adb.SetScenario(scenario({ headset("SERA", MacA) }));
        // Not shown yet, so the tick starts no listing; the wait gives a worker time to make a
        // call if one was started after all.
        f.page->OnDevicesTick();
        QTest::qWait(50);
        QCOMPARE(f.adb.Calls().size(), 0);
        f.Poll();
        QCOMPARE(f.page->Devices()->Count(), 1);
        f.page->SetIsShown(false);
        const qsizetype calls = f.adb.Calls().size();
        f.page->OnDevicesTick();
        QTest::qWait(50);
        QCOMPARE(f.adb.Calls().size(), calls);
    }

    void registrationNamesTheRowThatWasSelected_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("id");
        // The id is padded to three digits behind an X: 7 becomes X007, while 1234 is already
        // longer and becomes X1234.
        QTest::newRow("7") << 200 << QByteArray("{\"id\":7,\"key\":\"X7\"}") << "X007";
        QTest::newRow("1234") << 200 << QByteArray("{\"id\":1234}") << "X1234";
        // Status 200 with the id 0 counts as a refusal, the same as a server error.
        QTest::newRow("refused with 0") << 200 << QByteArray("{\"id\":0}") << "";
        QTest::newRow("server error") << 500 << QByteArray() << "";
    }

    void registrationNamesTheRowThatWasSelected()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, id);

        DeployFixture f;
        f.backend.SetRoute("POST", "/dev/device", LoopbackBackend::Route { status, answer.toStdString() });
        f.adb.SetScenario(scenario({ headset("SERA", MacA), headset("SERB", MacB, "Pico_4") }));
        f.Poll();
        DeployPageViewModel& page = *f.page;
        AdbDevice* b = f.Row("SERB");
        page.SetSelectedDevice(b);
        // The row is fixed when the command starts; the move below comes before the event loop has
        // run, so the page cannot have handled the answer yet.
        page.RegisterCommand()->execute();
        // The selection moves while the back end answers; the answer stays with B.
        page.SetSelectedDevice(f.Row("SERA"));
        QTRY_COMPARE(page.LogLines()->Count(), 1);

        const auto requests = f.backend.Requests();
        QCOMPARE(requests.size(), size_t(1));
        // The request names B, by the MAC and by the shown name as brand, although A is selected
        // by the time it is answered.
        QVERIFY2(QByteArray::fromStdString(requests[0].Body).contains("\"mac\":\"" + MacB.toUtf8() + "\""),
            requests[0].Body.c_str());
        QVERIFY2(QByteArray::fromStdString(requests[0].Body).contains("\"brand\":\"Pico 4\""), requests[0].Body.c_str());
        QCOMPARE(f.Row("SERA")->Id(), QStringLiteral("<None>"));
        QCOMPARE(f.messages->Messages.size(), 1);
        QCOMPARE(f.messages->Messages[0].Title, QStringLiteral("Device"));
        if (id.isEmpty()) {
            QCOMPARE(b->Id(), QStringLiteral("<None>"));
            QCOMPARE(page.DeviceId(), 0);
            QCOMPARE(f.LastLog(), stamped(QStringLiteral("Register device: SERB - Error.")));
            QCOMPARE(f.messages->Messages[0].Text, QStringLiteral("Register Device Error."));
            QCOMPARE(f.messages->Messages[0].Type, std::optional<NotificationType>(NotificationType::Error));
            return;
        }
        QCOMPARE(b->Id(), id);
        // Drops the X and reads the rest as a number: X007 gives 7, the form in which DeviceId
        // holds it.
        QCOMPARE(page.DeviceId(), id.mid(1).toInt());
        QCOMPARE(f.LastLog(), stamped(QStringLiteral("Register device: SERB - ") + id));
        QCOMPARE(f.messages->Messages[0].Text, QStringLiteral("Register Device OK."));
        QCOMPARE(f.messages->Messages[0].Type, std::optional<NotificationType>(NotificationType::Information));
    }

    // The registration answers after the poll removed the row it was asked for: nothing
    // breaks, and a headset plugged in again gets its id.
    void registrationOutlivesItsRow_data()
    {
        QTest::addColumn<bool>("pluggedInAgain");
        QTest::newRow("unplugged") << false;
        QTest::newRow("plugged in again") << true;
    }

    void registrationOutlivesItsRow()
    {
        QFETCH(bool, pluggedInAgain);

        // The inherited fake answers 0 at once. Register has no automatic reply, so the call stays
        // open until the test resolves it, after the row is gone.
        struct ScriptedRegistration : KavendrelTest::FakeDevHttpService {
            KavendrelTest::ScriptedCall<int> Register;
            QCoro::Task<int> RegisterDeviceAsync(QString, QString, bool) override { return Register.Take(); }
        };
        auto http = std::make_shared<ScriptedRegistration>();
        DeployFixture f(http);
        f.adb.SetScenario(scenario({ headset("SERA", MacA), headset("SERB", MacB) }));
        f.Poll();
        // A QPointer turns null when the row is deleted, which a plain pointer could not show.
        QPointer<AdbDevice> a = f.Row("SERA");
        f.page->SetSelectedDevice(a);
        f.page->RegisterCommand()->execute();
        QCOMPARE(http->Register.Count(), 1);

        f.adb.SetScenario(scenario({ headset("SERB", MacB) }));
        f.Poll();
        QCOMPARE(f.page->SelectedDevice(), nullptr);
        // Waits for the deletion itself, not just for the row to leave the list, so the answer
        // really finds its row gone.
        QTRY_VERIFY(a.isNull());
        if (pluggedInAgain) {
            // The same serial comes back as a new row object without an id. That it gets X007
            // below shows that the answer looks the row up again and does not hold on to the old
            // one.
            f.adb.SetScenario(scenario({ headset("SERB", MacB), headset("SERA", MacA) }));
            f.Poll();
        }
        // The waiting call resumes on a later turn of the event loop, hence the QTRY below.
        http->Register.Last().Resolve(7);
        QTRY_COMPARE(f.LastLog(), stamped(QStringLiteral("Register device: SERA - X007")));
        QCOMPARE(f.page->DeviceId(), 7);
        // The operator is told of the success even when no row is left to show the id.
        QCOMPARE(f.messages->Messages.size(), 1);
        QCOMPARE(f.messages->Messages[0].Text, QStringLiteral("Register Device OK."));
        QCOMPARE(f.Row("SERB")->Id(), QStringLiteral("<None>"));
        if (pluggedInAgain)
            QCOMPARE(f.Row("SERA")->Id(), QStringLiteral("X007"));
        else
            QCOMPARE(f.Row("SERA"), nullptr);
    }

    void deployReportsItsOutcome_data()
    {
        QTest::addColumn<QString>("folder"); // "<install>", a missing folder, or "" for the data folder
        QTest::addColumn<QString>("expansionFile");
        QTest::addColumn<bool>("deployed");
        QTest::addColumn<QString>("progress"); // a line of the deployer's that the log shows before the result
        QTest::newRow("deployed") << "<install>" << "" << true << "";
        QTest::newRow("missing folder") << "<install>/missing" << "" << false
                                        << "Error: Path '<install>/missing' does not exist.";
        // With this file in apk the deployer reports an error, which has to end as the result
        // False and not leave the page deploying.
        QTest::newRow("failure that ends the deployment") << "<install>" << "apk/main.1.game.obb" << false
                                                          << "Deploy error: ";
        QTest::newRow("blank folder: the data folder") << "" << "" << true << "";
    }

    void deployReportsItsOutcome()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expansionFile);
        QFETCH(bool, deployed);
        QFETCH(QString, progress);

        DeployFixture f;
        // Without the program's own init.json the Deploy command stays disabled. It is written
        // before the poll because the merge makes the page notice it.
        f.WriteOwnInitJson();
        QTemporaryDir install;
        QVERIFY(WriteFile(install.filePath("init.json"), "{}"));
        if (!expansionFile.isEmpty())
            QVERIFY(WriteFile(install.filePath(expansionFile), "obb"));
        QString target = folder;
        target.replace(QLatin1String("<install>"), install.path());
        f.adb.SetScenario(scenario({ headset("SERA", MacA) }));
        f.Poll();
        f.page->SetSelectedDevice(f.Row("SERA"));
        // Set directly: CommitInitFolder would turn the missing folder down, and the deployment
        // has to meet it.
        f.page->SetInitFolder(target);
        // A blank folder means the data folder, in the log lines and for the marker file alike.
        const QString deployedFolder = target.isEmpty() ? SettingData::AppPath() : target;
        progress.replace(QLatin1String("<install>"), install.path());

        const qsizetype before = f.Log().size();
        f.page->DeployCommand()->execute();
        const QString result = stamped(QStringLiteral("Deploy to device ") + MacA + QStringLiteral(" from: ")
            + deployedFolder + QStringLiteral(", result: ") + (deployed ? QStringLiteral("True") : QStringLiteral("False")));
        QTRY_VERIFY_WITH_TIMEOUT(f.Log().contains(result), 60000);
        const QStringList log = f.Log().mid(before);
        QCOMPARE(log.first(), stamped(QStringLiteral("Deploy started for ") + MacA + QStringLiteral(" from: ") + deployedFolder));
        // The deployer's own lines come between, in order, before the result.
        const qsizetype resultAt = log.indexOf(result);
        if (!progress.isEmpty()) {
            const auto found = std::find_if(log.begin(), log.end(), [&](const QString& line) { return line.startsWith(stamped(progress)); });
            QVERIFY2(found != log.end(), qPrintable(log.join('\n')));
            QVERIFY(found - log.begin() < resultAt);
        }
        QCOMPARE(f.messages->Messages.size(), 1);
        QCOMPARE(f.messages->Messages[0].Text, deployed ? QStringLiteral("Deploy Device OK.") : QStringLiteral("Deploy Device Failed."));
        QCOMPARE(f.messages->Messages[0].Title, QStringLiteral("Device"));
        // A failed deployment is sent as Information too; text and log carry the outcome.
        QCOMPARE(f.messages->Messages[0].Type, std::optional<NotificationType>(NotificationType::Information));
        QVERIFY(!f.page->IsDeploying());
        QVERIFY(f.page->DeployCommand()->canExecute());
        // The marker file is named after the MAC, with dashes in place of the colons, and is there
        // only after a success. The folders are fresh, so an older marker cannot satisfy the
        // check.
        QCOMPARE(QFileInfo::exists(QDir(deployedFolder).filePath(QStringLiteral("deploy/2c-26-17-aa-00-01.txt"))), deployed);
    }

    void twoQuickDeployPressesStartOneDeployment()
    {
        DeployFixture f;
        f.WriteOwnInitJson();
        QTemporaryDir install;
        QVERIFY(WriteFile(install.filePath("init.json"), "{}"));
        f.adb.SetScenario(scenario({ headset("SERA", MacA) }));
        f.Poll();
        f.page->SetSelectedDevice(f.Row("SERA"));
        f.page->SetInitFolder(install.path());
        // Made after the set-up, so the changes caused by polling and selecting are not counted.
        QSignalSpy enabling(f.page->DeployCommand(), &Utils::Command::canExecuteChanged);
        // Drops the calls of the poll, leaving those of the deployment to count.
        f.adb.ClearCalls();

        f.page->DeployCommand()->execute();
        // Set before execute returns, so a second press in the same turn of the event loop already
        // finds the command disabled.
        QVERIFY(f.page->IsDeploying());
        QVERIFY(!f.page->DeployCommand()->canExecute());
        f.page->DeployCommand()->execute();
        QTRY_VERIFY_WITH_TIMEOUT(!f.page->IsDeploying(), 60000);
        // Two changes: off at the start, on again at the end. A second deployment would add two
        // more.
        QCOMPARE(enabling.count(), 2);
        int pushes = 0;
        for (const KavendrelTest::FakeAdbCall& call : f.adb.Calls())
            pushes += call.Args.contains(QStringLiteral("push")) ? 1 : 0;
        // The folder holds init.json alone, so one deployment makes one push.
        QCOMPARE(pushes, 1);
        QCOMPARE(f.Log().filter(QStringLiteral("Deploy started for ")).size(), 1);
        QCOMPARE(f.messages->Messages.size(), 1);
    }

    void deployNeedsTheProgramsOwnStartUpFile()
    {
        DeployFixture f;
        f.adb.SetScenario(scenario({ headset("SERA", MacA) }));
        f.Poll();
        f.page->SetSelectedDevice(f.Row("SERA"));
        // Register needs just the selected row, which shows that the missing file alone holds
        // Deploy back.
        QVERIFY(f.page->RegisterCommand()->canExecute());
        QVERIFY(!f.page->DeployCommand()->canExecute());
        // Written another way, it counts from the next merge on.
        f.WriteOwnInitJson();
        // Writing the file does not tell the page; the next merge looks for it again.
        QVERIFY(!f.page->DeployCommand()->canExecute());
        f.Poll();
        QVERIFY(f.page->DeployCommand()->canExecute());
    }

    void testListsThePackages()
    {
        DeployFixture f;
        QJsonObject device = headset("SERA", MacA);
        // One package has a version name and the other just a code, and they are given in reverse
        // order: the page lists app before game, and shows the code when there is no name.
        device.insert(QStringLiteral("packages"),
            QJsonArray { QJsonObject { { "name", "com.example.game" }, { "versionName", "2.1.0" } },
                QJsonObject { { "name", "com.example.app" }, { "versionCode", "42" } } });
        f.adb.SetScenario(scenario({ device, headset("SERB", MacB) }));
        f.Poll();
        f.page->SetSelectedDevice(f.Row("SERA"));
        f.page->TestCommand()->execute();
        QTRY_COMPARE_WITH_TIMEOUT(f.page->LogLines()->Count(), 3, 60000);
        QCOMPARE(f.Log(),
            (QStringList { stamped("PackageList 2"), stamped("Package: com.example.app:42"),
                stamped("Package: com.example.game:2.1.0") }));
        // Two headsets are attached, so a query without the right serial could reach the wrong
        // one.
        for (const KavendrelTest::FakeAdbCall& call : f.adb.Calls()) {
            if (call.Args.contains(QStringLiteral("dumpsys")))
                QCOMPARE(call.Device, QStringLiteral("SERA"));
        }
    }

    // The listing runs on a worker, and a tick does not start another while it runs.
    void aSlowListingNeitherBlocksNorPilesUp()
    {
        // Holds GetDevices in the worker until Release is called, so a test can look at the page
        // while a listing is under way.
        struct SlowBridge : Services::IDeviceDeployer {
            std::mutex Mutex;
            std::condition_variable Opened;
            bool Open = false;
            int Calls = 0;
            QList<AdbDeviceInfo> GetDevices() override
            {
                std::unique_lock lock(Mutex);
                ++Calls;
                // wait gives up the mutex while it sleeps, so CallCount and Release can get in.
                // The predicate covers a Release that came before the wait and wake-ups without
                // cause.
                Opened.wait(lock, [this] { return Open; });
                // One release lets one call through; the next listing has to wait again.
                Open = false;
                return { { QStringLiteral("SERA"), QStringLiteral("Quest 3"), MacA } };
            }
            bool Deploy(const QString&, const QString&, const QString&, const Services::ProgressSink&) override { return false; }
            QStringList GetPackageList(const QString&) override { return {}; }
            int CallCount()
            {
                std::lock_guard lock(Mutex);
                return Calls;
            }
            void Release()
            {
                std::lock_guard lock(Mutex);
                Open = true;
                Opened.notify_all();
            }
        };
        auto bridge = std::make_shared<SlowBridge>();
        DeployFixture f(nullptr, bridge);
        f.page->SetIsShown(true);
        f.page->OnDevicesTick();
        QTRY_COMPARE(bridge->CallCount(), 1);
        // The window's thread is free while the bridge is slow; ticks pass by.
        for (int i = 0; i < 5; ++i)
            f.page->OnDevicesTick();
        // Gives a wrongly started second listing time to raise the count.
        QTest::qWait(20);
        QCOMPARE(bridge->CallCount(), 1);
        bridge->Release();
        // The row shows that the first listing is merged; a tick before that would be passed over.
        QTRY_COMPARE(f.page->Devices()->Count(), 1);
        f.page->OnDevicesTick();
        QTRY_COMPARE(bridge->CallCount(), 2);
        // Lets the second call finish; it would otherwise stay blocked in its worker when the test
        // ends.
        bridge->Release();
    }
};

QTEST_MAIN(TestDeployPageViewModel)
#include "tst_DeployPageViewModel.moc"
