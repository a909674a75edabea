/*
 * Drives the Settings page through its setters and commands, with fakes for requests, network,
 * notices and questions, then checks the page's state, the notices and the files on disk. The
 * settings live in one shared instance for the whole process, so they are put back to the defaults
 * before a page is made. Commands that wait for a reply or an answer are run first, then the test
 * resolves the pending call and waits for the outcome. Refusals are checked right after the
 * command returns, because they must not need the event loop.
 */
#include "Ferolin.Kavendrel/AppJsonSerializerContext.h"
#include "Ferolin.Kavendrel/Models/PageData.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/ViewModels/SettingPageViewModel.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/ViewModelFixture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Ferolin::Kavendrel;
using KavendrelTest::FakeNetworkHost;
using KavendrelTest::FileTree;
using KavendrelTest::ReadFile;
using KavendrelTest::WriteFile;
using Models::SettingData;
using Platform::NetworkInterfaceEntry;
using Services::NotificationType;
using ViewModels::MainViewModel;
using ViewModels::SettingPageViewModel;
using Kind = NetworkInterfaceEntry::Kind;
using Message = KavendrelTest::FakeMessageService::Message;

namespace {

// The Settings page inside a main view model, in a profile of its own whose settings start
// from the defaults.
struct SettingFixture : KavendrelTest::ViewModelFixture {
    // Members are built in the order they are declared, after the base with its fakes. The profile
    // must exist before Main reads or writes settings, and it is torn down after Main.
    KavendrelTest::TestHome Home;
    // The value itself means nothing. The initializer is a way to run the reset between Home and
    // Main, so that values left by an earlier case do not reach the new page.
    bool Reset = [] {
        SettingData::Instance() = SettingData();
        return true;
    }();
    std::unique_ptr<MainViewModel> Main = MakeMain();
    // The page is found by its place in the list. If the pages are reordered, the cast yields
    // null, so the index has to follow. The pointer is borrowed and is not deleted here.
    SettingPageViewModel* Page = qobject_cast<SettingPageViewModel*>(Main->ProductData()->Pages().at(5));

    Services::DevServerPaths Paths() const { return Page->Installer().Paths(); }
    // With no notice yet this gives an empty Message, so a comparison fails normally instead of
    // reading the last element of an empty list.
    Message LastMessage() const { return Messages->Messages.isEmpty() ? Message() : Messages->Messages.constLast(); }
};

// One bool for all three parts lets QVERIFY and QTRY_VERIFY use it. The latter evaluates the call
// again until it holds or the time runs out.
bool sameMessage(const Message& m, const QString& text, const QString& title, NotificationType type)
{
    return m.Text == text && m.Title == title && m.Type == type;
}

// The settings file as a save of these values must write it.
QByteArray expectedFile(bool devFlag, const char* dev, const char* zel, const char* user, const char* scan,
    const std::vector<Models::ContentEntry>& contents)
{
    // The expected bytes come from the program's own serializer with its file options. The
    // comparisons therefore pin which values are saved, not the JSON layout as literal text.
    SettingData data;
    data.DevFlag = devFlag;
    data.DevServer = std::string(dev);
    data.ZelServer = std::string(zel);
    data.UserServer = std::string(user);
    data.ScanServer = std::string(scan);
    data.ContentList = contents;
    return QByteArray::fromStdString(AppJsonSerializerContext::Serialize(data, AppJsonSerializerContext::FileOptions()));
}

// The system's real TCP listeners, but interfaces as the test states them and no route,
// so nothing leaves the machine.
class SystemListenersHost final : public Platform::INetworkHost {
public:
    QList<NetworkInterfaceEntry> interfaces;
    // A new host is asked at each call, so the set shows the listeners of that moment, including
    // sockets opened earlier in the test.
    QSet<int> ListeningTcpPorts() const override { return Platform::SystemNetworkHost().ListeningTcpPorts(); }
    QList<NetworkInterfaceEntry> Interfaces() const override { return interfaces; }
    // The automatic address turns to the route only when no listed interface gives one. Throwing
    // makes such a fallback visible instead of returning an invented address.
    QHostAddress RouteProbeAddress() const override { throw std::runtime_error("no route in this test"); }
};

} // namespace

// Qt Test runs each private slot as a case. A slot whose name ends in _data is not a case but
// supplies the rows for the slot of the same name without the ending, and QFETCH reads them by
// column name.
class TestSettingPageViewModel : public QObject {
    Q_OBJECT

private slots:
    // SettingFixture would not do here, because it makes the page at once, and the file has to be
    // written before that. The shared instance is reset as well, so the values seen can only come
    // from the file.
    void pageStartsFromTheSettingsFile()
    {
        KavendrelTest::TestHome home;
        SettingData::Instance() = SettingData();
        QVERIFY(WriteFile(SettingData::FilePath(), expectedFile(false, "http://d:1", "http://z:2", "", "http://s:4", {})));
        KavendrelTest::ViewModelFixture f;
        const auto main = f.MakeMain();
        auto* page = qobject_cast<SettingPageViewModel*>(main->ProductData()->Pages().at(5));
        QCOMPARE(page->DevFlag(), false);
        QCOMPARE(page->DevServer(), QStringLiteral("http://d:1"));
        QCOMPARE(page->ZelServer(), QStringLiteral("http://z:2"));
        // An address saved as empty must stay empty and not turn back into the default.
        QCOMPARE(page->UserServer(), QStringLiteral(""));
        QCOMPARE(page->ScanServer(), QStringLiteral("http://s:4"));
        QCOMPARE(page->DevContent(), QStringLiteral("Start"));
        QCOMPARE(page->ShortTitle(), QStringLiteral("Settings"));
        QVERIFY(page->IsBottomItem());
        // This holds although the switch was loaded as off, so it does not follow DevFlag.
        QCOMPARE(page->RunsDevServer(), true);
    }

    // With the switch on, Update needs the dev address; with it off, the service address.
    // Start/Stop follows the switch alone. In "on, no dev address" the service address is filled
    // in, yet Update is disabled, because that address does not count while the switch is on.
    void commandsFollowTheSwitchAndTheAddresses_data()
    {
        QTest::addColumn<bool>("devFlag");
        QTest::addColumn<QString>("dev");
        QTest::addColumn<QString>("zel");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("startStop");
        QTest::newRow("on, both") << true << "http://d" << "http://z" << true << true;
        QTest::newRow("on, no dev address") << true << "" << "http://z" << false << true;
        QTest::newRow("on, no service address") << true << "http://d" << "" << true << true;
        QTest::newRow("off, both") << false << "http://d" << "http://z" << true << false;
        QTest::newRow("off, no service address") << false << "http://d" << "" << false << false;
        QTest::newRow("off, no dev address") << false << "" << "http://z" << true << false;
    }

    void commandsFollowTheSwitchAndTheAddresses()
    {
        QFETCH(bool, devFlag);
        QFETCH(QString, dev);
        QFETCH(QString, zel);
        QFETCH(bool, update);
        QFETCH(bool, startStop);
        SettingFixture f;
        SettingPageViewModel* p = f.Page;
        // The getter must hand out the same object each time, or a listener connected to one
        // command would miss the changes of another.
        QCOMPARE(p->UpdateCommand(), p->UpdateCommand());
        // The switch is set last here, so these rows check only the final combination. The next
        // case checks that typing an address is enough by itself.
        p->SetDevServer(dev);
        p->SetZelServer(zel);
        p->SetDevFlag(devFlag);
        QCOMPARE(p->UpdateCommand()->canExecute(), update);
        QCOMPARE(p->StartStopCommand()->canExecute(), startStop);
        QVERIFY(p->AutoCommand()->canExecute());
        QVERIFY(p->ClearCommand()->canExecute());
        QVERIFY(p->ResetCommand()->canExecute());
    }

    // Both rules change at once when the switch does, and the addresses count as they are
    // typed, not only at the next switch.
    void switchReevaluatesBothRulesAtOnce()
    {
        SettingFixture f;
        SettingPageViewModel* p = f.Page;
        p->SetDevServer(QStringLiteral(""));
        p->SetZelServer(QStringLiteral("http://z"));
        // The spies are attached after the addresses are set, so their counts start at zero and
        // cover only what follows.
        QSignalSpy update(p->UpdateCommand(), &Utils::Command::canExecuteChanged);
        QSignalSpy startStop(p->StartStopCommand(), &Utils::Command::canExecuteChanged);
        QVERIFY(!p->UpdateCommand()->canExecute());
        QVERIFY(p->StartStopCommand()->canExecute());

        // Before: on with an empty dev address, so Update is false and Start/Stop true. After: off
        // with a filled service address, so both turn round.
        p->SetDevFlag(false);
        QVERIFY(p->UpdateCommand()->canExecute());
        QVERIFY(!p->StartStopCommand()->canExecute());
        // One flip gives one signal for each command, not one for each value the rule reads.
        QCOMPARE(update.count(), 1);
        QCOMPARE(startStop.count(), 1);

        p->SetZelServer(QStringLiteral(""));
        QVERIFY(!p->UpdateCommand()->canExecute());
        p->SetDevFlag(true);
        // One letter is enough. The rule asks only whether the address is empty, not whether it is
        // a valid URL.
        p->SetDevServer(QStringLiteral("h"));
        QVERIFY(p->UpdateCommand()->canExecute());
        QVERIFY(p->StartStopCommand()->canExecute());
    }

    // Every change writes the whole settings file at once, the content list kept as it was;
    // a value set again writes nothing.
    void everyChangeSavesTheFile()
    {
        SettingFixture f;
        const std::vector<Models::ContentEntry> contents{{3, "Ocean Trip", "icon.png"}};
        // The list is set on the shared instance directly, past the page. It must come out
        // unchanged in the files below, which shows that a save starts from the shared settings
        // and not from the page's fields alone.
        SettingData::Instance().ContentList = contents;
        SettingPageViewModel* p = f.Page;
        const QString file = SettingData::FilePath();
        QSignalSpy changed(p, &SettingPageViewModel::ZelServerChanged);

        // Two steps as in typing, "h" and then "ht". The file is compared after each, so a save
        // delayed until typing ends would fail.
        p->SetZelServer(QStringLiteral("h"));
        QCOMPARE(ReadFile(file), expectedFile(true, SettingData::DefaultDevServer, "h", SettingData::DefaultUserServer,
                                     SettingData::DefaultScanServer, contents));
        p->SetZelServer(QStringLiteral("ht"));
        QCOMPARE(ReadFile(file), expectedFile(true, SettingData::DefaultDevServer, "ht", SettingData::DefaultUserServer,
                                     SettingData::DefaultScanServer, contents));
        QCOMPARE(changed.count(), 2);
        p->SetDevFlag(false);
        QCOMPARE(ReadFile(file), expectedFile(false, SettingData::DefaultDevServer, "ht", SettingData::DefaultUserServer,
                                     SettingData::DefaultScanServer, contents));
        // Three changes before one comparison: the last save must carry the earlier two as well.
        // The null string is written as an empty one.
        p->SetUserServer(QStringLiteral("http://u:1"));
        p->SetScanServer(QString());
        p->SetDevServer(QStringLiteral("http://d:2"));
        QCOMPARE(ReadFile(file), expectedFile(false, "http://d:2", "ht", "http://u:1", "", contents));

        // With the file gone, any write would bring it back. Comparing contents could not tell a
        // skipped save from one that wrote the same bytes.
        QVERIFY(QFile::remove(file));
        p->SetZelServer(QStringLiteral("ht"));
        p->SetDevFlag(false);
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(changed.count(), 2);
        QVERIFY(f.Messages->Messages.isEmpty());
    }

    void failedSaveIsShown()
    {
        SettingFixture f;
        // A folder where the file belongs: no save can replace it.
        QVERIFY(QDir().mkpath(SettingData::FilePath()));
        f.Page->SetScanServer(QStringLiteral("http://s"));
        // The page keeps the new value although it could not be saved; a failed save does not roll
        // the input back.
        QCOMPARE(f.Page->ScanServer(), QStringLiteral("http://s"));
        const Message m = f.LastMessage();
        // Only the beginning is fixed, as the rest is left to the error of the system.
        QVERIFY2(m.Text.startsWith(QStringLiteral("Failed to save setting.json: ")), qPrintable(m.Text));
        QCOMPARE(m.Title, QStringLiteral("Settings"));
        QCOMPARE(m.Type, NotificationType::Error);
    }

    // Ports 8000 and 8001 held by listening sockets of this machine (ours, or whoever holds
    // them already): the address takes 8002.
    void automaticAddressPassesListeningPorts()
    {
        // The fixture gives the profile, the fakes and the reset. Its own page is not used,
        // because the page under test needs a different network host.
        SettingFixture f;
        QTcpServer first, second;
        // The results of listen are ignored on purpose: if another program holds the port,
        // listening fails but the port is still taken. The check on the real listener set below is
        // what counts.
        first.listen(QHostAddress::LocalHost, 8000);
        second.listen(QHostAddress::LocalHost, 8001);
        const QSet<int> listening = Platform::SystemNetworkHost().ListeningTcpPorts();
        QVERIFY(listening.contains(8000) && listening.contains(8001));
        // The expected address ends in 8002, so the case can say nothing when that port is taken
        // too.
        if (listening.contains(8002))
            QSKIP("Another program listens on port 8002 of this machine.");
        auto host = std::make_shared<SystemListenersHost>();
        host->interfaces = {FakeNetworkHost::Nic("wlan0", Kind::Wifi, {"10.0.0.5"}),
            FakeNetworkHost::Nic("eth0", Kind::Ethernet, {"192.168.0.7"})};
        SettingPageViewModel page(f.Http, f.Messages, f.Box, nullptr, host);

        page.AutoCommand()->execute();
        // eth0 wins with its 192.168 address although wlan0 is listed first, and the search from
        // 8000 passes two taken ports.
        QCOMPARE(page.DevServer(), QStringLiteral("http://192.168.0.7:8002"));
        QVERIFY(sameMessage(f.LastMessage(), QStringLiteral("Auto set the local dev server: http://192.168.0.7:8002"),
            QStringLiteral("DevServer"), NotificationType::Success));
        // A separate object loads the file again, so this checks what is on disk and not the
        // values in memory.
        SettingData saved;
        saved.Load();
        QCOMPARE(saved.DevServer, std::optional<std::string>("http://192.168.0.7:8002"));
    }

    void automaticAddressChoosesTheLocalAddress_data()
    {
        QTest::addColumn<QList<NetworkInterfaceEntry>>("interfaces");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("address");
        QTest::newRow("192.168 on Ethernet beats an earlier Wi-Fi address")
            << QList<NetworkInterfaceEntry>{FakeNetworkHost::Nic("wlan0", Kind::Wifi, {"10.0.0.5"}),
                   FakeNetworkHost::Nic("eth0", Kind::Ethernet, {"192.168.0.7"})}
            << QString() << "http://192.168.0.7:8001";
        // Without a 192.168 address the place in the list decides, so Wi-Fi wins here; Ethernet as
        // such has no priority.
        QTest::newRow("without 192.168 the first listed")
            << QList<NetworkInterfaceEntry>{FakeNetworkHost::Nic("wlan0", Kind::Wifi, {"10.0.0.5"}),
                   FakeNetworkHost::Nic("eth0", Kind::Ethernet, {"172.16.0.9"})}
            << QString() << "http://10.0.0.5:8001";
        QTest::newRow("vEthernet never")
            << QList<NetworkInterfaceEntry>{FakeNetworkHost::Nic("vEthernet (WSL)", Kind::Ethernet, {"192.168.80.1"}),
                   FakeNetworkHost::Nic("Ethernet 2", Kind::Ethernet, {"10.1.2.3"})}
            << QString() << "http://10.1.2.3:8001";
        // The loopback interface has kind Other and is passed over, so the address has to come
        // from the route.
        QTest::newRow("no Ethernet or Wi-Fi address: the route's")
            << QList<NetworkInterfaceEntry>{FakeNetworkHost::Nic("lo", Kind::Other, {"127.0.0.1"})} << "10.9.9.9"
            << "http://10.9.9.9:8001";
        // An empty expected address tells the test that the page must keep its old one and report
        // an error.
        QTest::newRow("no address at all: unchanged") << QList<NetworkInterfaceEntry>{} << QString() << QString();
    }

    void automaticAddressChoosesTheLocalAddress()
    {
        QFETCH(QList<NetworkInterfaceEntry>, interfaces);
        QFETCH(QString, route);
        QFETCH(QString, address);
        SettingFixture f;
        // Port 8000 is taken in each row, so the expected addresses end in 8001.
        f.Network->listeners = {8000};
        f.Network->interfaces = interfaces;
        f.Network->route = route;
        const QString before = f.Page->DevServer();

        f.Page->AutoCommand()->execute();
        if (address.isEmpty()) {
            // "http://:8001" would fail only later, far from its cause.
            QCOMPARE(f.Page->DevServer(), before);
            QCOMPARE(f.LastMessage().Type, NotificationType::Error);
            return;
        }
        QCOMPARE(f.Page->DevServer(), address);
        QCOMPARE(f.LastMessage().Type, NotificationType::Success);
    }

    void automaticAddressWithEveryPortTaken()
    {
        SettingFixture f;
        // Both ends of the range are included, 57536 ports in all. A single one left out would be
        // found and used.
        for (int port = 8000; port <= 65535; ++port)
            f.Network->listeners.insert(port);
        // The interface gives a good address, so the failure can only come from the ports.
        f.Network->interfaces = {FakeNetworkHost::Nic("eth0", Kind::Ethernet, {"192.168.0.7"})};
        const QString before = f.Page->DevServer();
        f.Page->AutoCommand()->execute();
        QCOMPARE(f.Page->DevServer(), before);
        QVERIFY(sameMessage(f.LastMessage(), QStringLiteral("No free port from 8000 to 65535."), QStringLiteral("DevServer"),
            NotificationType::Error));
    }

    void contentUpdateSaysHowItWent_data()
    {
        QTest::addColumn<bool>("updated");
        QTest::addColumn<QString>("text");
        QTest::addColumn<NotificationType>("type");
        QTest::newRow("updated") << true << "Updata:True" << NotificationType::Success;
        QTest::newRow("refused") << false << "Updata:False" << NotificationType::Error;
    }

    void contentUpdateSaysHowItWent()
    {
        QFETCH(bool, updated);
        QFETCH(QString, text);
        QFETCH(NotificationType, type);
        SettingFixture f;
        // Without an automatic reply the request stays open, which makes the state between sending
        // and answer visible.
        f.Http->Update.AutoReply.reset();
        f.Page->UpdateCommand()->execute();
        QCOMPARE(f.Http->Update.Count(), 1);
        QVERIFY(f.Messages->Messages.isEmpty());
        // Unlike a start of the dev server, an open content update does not raise this flag.
        QVERIFY(!f.Main->UpdatingFlag);
        // The page handles the answer later in the event loop, so the notice is waited for.
        f.Http->Update.Last().Resolve(updated);
        QTRY_VERIFY(sameMessage(f.LastMessage(), text, QStringLiteral("Contents"), type));
    }

    void clearIsRefusedWhileTheServerIsInUse()
    {
        SettingFixture f;
        const QString redis = f.Paths().RedisExecutable;
        QVERIFY(WriteFile(redis, "installed"));

        // Setting the text by hand stands for a running server, with no process needed. Clear
        // takes the text "Stop" as a sign that the server is in use.
        f.Page->SetDevContent(QStringLiteral("Stop"));
        f.Page->ClearCommand()->execute();
        QVERIFY(sameMessage(f.LastMessage(), QStringLiteral("Can't clear server when is using."), QStringLiteral("DevServer"),
            NotificationType::Error));
        // The refusal comes before the question, so the user is not asked about something that
        // cannot be done.
        QVERIFY(f.Box->Questions.isEmpty());

        // During a start: the cache names a host that refuses the download.
        f.Page->SetDevContent(QStringLiteral("Start"));
        KavendrelTest::LoopbackBackend backend;
        // A start needs both the library folder and the CDN file. Without them it would be refused
        // at once and there would be no running start to test against.
        QVERIFY(QDir().mkpath(f.Paths().LibraryFolder));
        QVERIFY(WriteFile(f.Paths().CdnFile, backend.BaseUrl().toUtf8()));
        // The installed file is removed so that the start has to turn to the download.
        QVERIFY(QFile::remove(redis));
        f.Page->StartStopCommand()->execute();
        // The text still says "Start" at this point, so the refusal below rests on IsStarting
        // alone.
        QVERIFY(f.Page->IsStarting());
        // The same notice was shown above. Without this, LastMessage could find the old one and
        // the check would pass for nothing.
        f.Messages->Messages.clear();
        f.Page->ClearCommand()->execute();
        QVERIFY(sameMessage(f.LastMessage(), QStringLiteral("Can't clear server when is using."), QStringLiteral("DevServer"),
            NotificationType::Error));
        QVERIFY(f.Box->Questions.isEmpty());
        // The start is allowed to end before the fixture goes, so no work is left running on a
        // destroyed page.
        QTRY_VERIFY_WITH_TIMEOUT(!f.Page->IsStarting(), 60000);
    }

    void clearAsksFirst_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("No") << std::optional<QString>(QStringLiteral("No")) << false;
        // An empty optional means the box was closed without a button, and it must count as No.
        QTest::newRow("box closed") << std::optional<QString>() << false;
        QTest::newRow("Yes") << std::optional<QString>(QStringLiteral("Yes")) << true;
    }

    // After Yes only "dev" goes: the cache, the content pictures and the settings stay.
    void clearAsksFirst()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, cleared);
        SettingFixture f;
        const Services::DevServerPaths p = f.Paths();
        QVERIFY(WriteFile(p.RedisExecutable, "redis"));
        QVERIFY(WriteFile(p.ControlServerExecutable, "control"));
        QVERIFY(WriteFile(p.CdnFile, "http://cdn"));
        QVERIFY(WriteFile(p.LibraryFolder + QStringLiteral("/libcontrol.so"), "library"));
        QVERIFY(WriteFile(p.ContentFolder + QStringLiteral("/7_Ocean Trip_icon.png"), "picture"));
        // Saved explicitly so that the settings file exists and is part of the list taken before
        // the clear.
        QVERIFY(f.Page->SaveSettings());
        const QString root = SettingData::AppPath();
        const QStringList before = FileTree(root);

        f.Page->ClearCommand()->execute();
        QCOMPARE(f.Box->Questions.size(), 1);
        QCOMPARE(f.Box->Questions[0].Title, QStringLiteral("Quest"));
        QCOMPARE(f.Box->Questions[0].Message, QStringLiteral("Clear all dev server res?"));
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(f.Box->Questions[0].Buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
        // Nothing may be removed while the question is still open.
        QVERIFY(QFileInfo::exists(p.DevFolder));
        f.Box->Answers.Last().Resolve(answer);

        if (!cleared) {
            // One turn of the event loop lets the page handle the answer. Without it the checks
            // would look before the page could have done anything wrong.
            QTest::qWait(0);
            QCOMPARE(FileTree(root), before);
            QVERIFY(f.Messages->Messages.isEmpty());
            return;
        }
        // The notice is awaited before the tree is read, because it marks the end of the removal.
        QTRY_VERIFY(!f.Messages->Messages.isEmpty());
        QVERIFY(sameMessage(f.LastMessage(), QStringLiteral("Clear ok."), QStringLiteral("DevServer"), NotificationType::Success));
        // The pattern keeps the paths that do not begin with "quick/dev". The expected tree is
        // thus the old list without that folder, and an extra loss elsewhere fails as well.
        QCOMPARE(FileTree(root), before.filter(QRegularExpression(QStringLiteral("^(?!quick/dev)"))));
    }

    // Each row lacks at least one of the two parts. With both present the start would go ahead,
    // which the next case covers.
    void startWithoutAPreparedCache_data()
    {
        QTest::addColumn<bool>("libraries");
        QTest::addColumn<bool>("cdn");
        QTest::newRow("nothing") << false << false;
        QTest::newRow("no cdn.txt") << true << false;
        QTest::newRow("no library folder") << false << true;
    }

    void startWithoutAPreparedCache()
    {
        QFETCH(bool, libraries);
        QFETCH(bool, cdn);
        SettingFixture f;
        if (libraries)
            QVERIFY(QDir().mkpath(f.Paths().LibraryFolder));
        if (cdn)
            QVERIFY(WriteFile(f.Paths().CdnFile, "http://cdn"));
        // A refused start must leave the status line as it was, whatever it said.
        const QString status = f.Main->StatusMessage();

        f.Page->StartStopCommand()->execute();
        QVERIFY(!f.Page->IsStarting());
        QVERIFY(!f.Main->UpdatingFlag);
        QCOMPARE(f.Page->DevContent(), QStringLiteral("Start"));
        QCOMPARE(f.Main->StatusMessage(), status);
        QVERIFY(sameMessage(f.LastMessage(), QStringLiteral("Please start by Ferolin.Mini"), QStringLiteral("Server"),
            NotificationType::Error));
    }

    // A second start while one runs is refused; the first ends as a start ends: here it
    // fails, says why, and leaves nothing set.
    void secondStartIsRefused()
    {
        SettingFixture f;
        KavendrelTest::LoopbackBackend backend;
        // The 404 makes the first start fail at a known step, with a number that can be found
        // again in the status.
        backend.SetRoute("GET", "/dev.zip", KavendrelTest::LoopbackBackend::Route{.Status = 404, .Body = "gone"});
        QVERIFY(QDir().mkpath(f.Paths().LibraryFolder));
        // The line break after the address must be trimmed by the reader, or the request for
        // /dev.zip counted below would not arrive as such.
        QVERIFY(WriteFile(f.Paths().CdnFile, backend.BaseUrl().toUtf8() + "\n"));

        f.Page->StartStopCommand()->execute();
        QVERIFY(f.Page->IsStarting());
        QVERIFY(f.Main->UpdatingFlag);
        // The event loop has not run since the first start, so that one is surely still going.
        f.Page->StartStopCommand()->execute();
        QVERIFY(sameMessage(f.LastMessage(), QStringLiteral("The dev server is starting already."), QStringLiteral("Server"),
            NotificationType::Error));

        QTRY_VERIFY_WITH_TIMEOUT(!f.Page->IsStarting(), 60000);
        // One request in all: the refused start sent none, and the failed download was not tried
        // again.
        QCOMPARE(backend.Count("GET", "/dev.zip"), 1);
        QVERIFY(!f.Main->UpdatingFlag);
        QCOMPARE(f.Page->DevContent(), QStringLiteral("Start"));
        QVERIFY2(f.Main->StatusMessage().contains(QStringLiteral("status 404")), qPrintable(f.Main->StatusMessage()));
        // The notice must repeat the status line word for word, so it is compared with that line
        // and not with a fixed text.
        QVERIFY(sameMessage(f.LastMessage(), f.Main->StatusMessage(), QStringLiteral("Server"), NotificationType::Error));
    }
};

// Runs under a QCoreApplication, so nothing reached from these cases may need a GUI application.
// The .moc include after it is needed because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSettingPageViewModel)
#include "tst_SettingPageViewModel.moc"
