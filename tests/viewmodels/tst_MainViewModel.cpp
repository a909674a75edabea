/*
 * Exercises the main view model and what hangs on it: the service container, page list, start
 * page, navigation, status line, alive poll and page icons. Most cases build a ViewModelFixture,
 * take a fresh view model from MakeMain and drive it directly; the test then answers the poll
 * requests itself through the fixture's Http object. A case with a _data twin runs once per row,
 * and QFETCH reads that row's columns by name. Theme, settings, console sink and URL handler are
 * shared by the whole process, so what one case changes has to be put back before the next one
 * runs.
 */
#include "Ferolin.Kavendrel/App.h"
#include "Ferolin.Kavendrel/Models/PageData.h"
#include "Ferolin.Kavendrel/Platform/AdbPath.h"
#include "Ferolin.Kavendrel/Services/AdbDeviceDeployer.h"
#include "Ferolin.Kavendrel/Services/DevHttpService.h"
#include "Ferolin.Kavendrel/Styling/Theme.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/TaskWait.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModelStatus.h"
#include "Ferolin.Kavendrel/ViewModels/ServerPageViewModel.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/ViewModelFixture.h"

#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin::Kavendrel;
using Models::PageInfo;
using ViewModels::MainViewModel;

// Receives the addresses the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival with duplicates, so a comparison with a one-element list also
    // proves that the address was opened just once.
    QList<QUrl> Opened;
public slots:
    // Called by its name, given as the string "Open" to QDesktopServices::setUrlHandler. Renaming
    // it, or moving it out of the slots, would still compile but no address would arrive.
    void Open(const QUrl& url) { Opened.append(url); }
};

// Qt Test runs the private slots in declaration order, with init before and cleanup after each
// run, and once per row where a _data function exists.
class TestMainViewModel : public QObject {
    Q_OBJECT

private slots:
    // With no contents the start page is Settings, index 5. Cases that don't set a count
    // themselves build on that, above all the history test.
    void init() { KavendrelTest::ViewModelFixture::SetContentCount(0); }
    // Runs after a failed check too, so a theme case that stops while dark doesn't pass its dark
    // icons on to the next case.
    void cleanup() { Styling::Theme::Instance()->SetIsDark(false); }

    void containerHoldsOneBackEndClient()
    {
        const auto services = App::ConfigureServices();
        const auto http = services->GetDevHttpService();
        QVERIFY(dynamic_cast<Services::DevHttpService*>(http.get()));
        // Compares pointers: a second request must hand out the same client, not an equal one.
        QCOMPARE(services->GetDevHttpService(), http);
        // The cast gives null if the container is bound to another implementation, so the check
        // after it tests the concrete type before the settings are read through it.
        auto* deployer = dynamic_cast<Services::AdbDeviceDeployer*>(services->GetDeviceDeployer().get());
        QVERIFY(deployer);
        QCOMPARE(deployer->Verbose(), false);
        QCOMPARE(deployer->AdbPath(), Platform::AdbPath());
    }

    void pagesInOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortTitle");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("bottom");
        // The index is the page's position in Pages(), which other tests also use as a bare
        // number. Only Home has a short title that differs from its title, and only Settings sits
        // at the bottom.
        QTest::newRow("Home") << 0 << "HomePageViewModel" << "Kavendrel" << "Home" << "home.svg" << false;
        QTest::newRow("Stop") << 1 << "StopPageViewModel" << "Stop" << "Stop" << "stop.svg" << false;
        QTest::newRow("Map") << 2 << "MapPageViewModel" << "Map" << "Map" << "map.svg" << false;
        QTest::newRow("Server") << 3 << "ServerPageViewModel" << "Server" << "Server" << "server.svg" << false;
        QTest::newRow("Deploy") << 4 << "DeployPageViewModel" << "Deploy" << "Deploy" << "head-vr.svg" << false;
        QTest::newRow("Settings") << 5 << "SettingPageViewModel" << "Settings" << "Settings" << "setting.svg" << true;
    }

    void pagesInOrder()
    {
        QFETCH(int, index);
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, shortTitle);
        QFETCH(QString, icon);
        QFETCH(bool, bottom);

        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        const QList<PageInfo*>& pages = main->ProductData()->Pages();
        // Checked in every row, so adding a page fails here until the count and the table are
        // brought up to date.
        QCOMPARE(pages.size(), 6);
        PageInfo* page = pages.at(index);
        const QString fullName = QStringLiteral("Ferolin.Kavendrel.ViewModels.") + type;
        // The meta object reports the C++ name, so
        // Ferolin::Kavendrel::ViewModels::StopPageViewModel turns into
        // Ferolin.Kavendrel.ViewModels.StopPageViewModel. ViewName must give that same dotted
        // text.
        QCOMPARE(QString::fromLatin1(page->metaObject()->className()).replace("::", "."), fullName);
        QCOMPARE(page->ViewName(), fullName);
        QCOMPARE(page->Title(), title);
        QCOMPARE(page->ShortTitle(), shortTitle);
        QCOMPARE(page->IsBottomItem(), bottom);
        const QUrl iconUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Assets/Images/Icons/") + icon);
        QCOMPARE(page->ImageUri(), iconUrl);
        // In the light theme the shown icon is the plain one; themeReloadsPageIcons covers the
        // dark case.
        QCOMPARE(page->ImageSource(), iconUrl);
        // QFile doesn't take qrc: URLs. A colon before the URL's path gives the resource name, as
        // in ":/Ferolin/Kavendrel/Assets/Images/Icons/home.svg", and so proves that the icon was
        // built in.
        QVERIFY2(QFile::exists(QLatin1Char(':') + iconUrl.path()), qPrintable(iconUrl.toString()));
    }

    void startPage_data()
    {
        QTest::addColumn<int>("contents");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("subtitle");
        // The page column is an index into Pages(): 5 is Settings, 0 is Home. One content is
        // enough to start at Home, and more make no difference.
        QTest::newRow("no content: Settings") << 0 << 5 << "Settings";
        QTest::newRow("one content: Home") << 1 << 0 << "Kavendrel";
        QTest::newRow("several contents: Home") << 3 << 0 << "Kavendrel";
    }

    void startPage()
    {
        QFETCH(int, contents);
        QFETCH(int, page);
        QFETCH(QString, subtitle);

        // Has to come before MakeMain, because the start page is already chosen when that returns.
        KavendrelTest::ViewModelFixture::SetContentCount(contents);
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        QCOMPARE(MainViewModel::Instance(), main.get());
        QCOMPARE(main->ViewItemInfo(), main->ProductData()->Pages().at(page));
        QCOMPARE(main->ViewTitle(), QStringLiteral("Braxund"));
        QCOMPARE(main->ViewSubTitle(), subtitle);
        // Choosing the start page counts as a navigation, so the history begins with one entry
        // instead of none.
        QCOMPARE(main->Navigation().History().size(), 1);
        QVERIFY(main->StatusMessage().contains(QString::number(QDate::currentDate().year())));
        QVERIFY(main->AlvieTime().isEmpty());
        QVERIFY(main->IsDrawerOpen());
    }

    void startPageFromTheSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("status");
        QTest::newRow("stored contents: Home")
            << QByteArray(R"({"ContentList":[{"Item1":5,"Item2":"Ocean","Item3":"ocean.png"}]})") << 0 << "Copyright";
        // A readable file with an empty list starts at Settings without an error, which tells
        // "nothing stored" apart from "not loaded".
        QTest::newRow("no contents: Settings") << QByteArray(R"({"ContentList":[]})") << 5 << "Copyright";
        // A broken file never stops the start: the defaults stay and the status bar says why.
        QTest::newRow("broken file") << QByteArray("{\"ContentList\": [") << 5 << "Failed to load setting.json: ";
        // Valid JSON, but null is no value for this field. It must end the same way as text that
        // can't be parsed.
        QTest::newRow("wrong type") << QByteArray(R"({"DevFlag":null})") << 5 << "Failed to load setting.json: ";
    }

    void startPageFromTheSettingsFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, page);
        QFETCH(QString, status);

        KavendrelTest::TestHome home;
        QFile settings(Models::SettingData::FilePath());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(file);
        // Closing flushes the buffered text to disk; the view model reads the file through its own
        // handle and could otherwise find it empty or cut short.
        settings.close();
        QStringList lines;
        // The sink holds a reference to the local list, so it must be removed again before the
        // function ends. That happens right after MakeMain, ahead of the checks that may return
        // early.
        Utils::Console::SetSink([&lines](const QString& line) { lines.append(line); });

        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        Utils::Console::SetSink({});
        QCOMPARE(main->ViewItemInfo(), main->ProductData()->Pages().at(page));
        QVERIFY2(main->StatusMessage().startsWith(status), qPrintable(main->StatusMessage()));
        // A failed load writes exactly one console line besides the status text, and a good load
        // writes none.
        QCOMPARE(lines.size(), status.startsWith(QLatin1String("Failed")) ? 1 : 0);
    }

    void statusMessage()
    {
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        QSignalSpy changed(main.get(), &MainViewModel::StatusMessageChanged);

        // A null string stands for "nothing to report" and is shown as Ready.
        main->SetStatusMessage(QString());
        QCOMPARE(main->StatusMessage(), QStringLiteral("Ready"));
        QCOMPARE(changed.count(), 1);
        // Setting the text that is already shown sends no signal, so the count stays at 1.
        main->SetStatusMessage(QStringLiteral("Ready"));
        QCOMPARE(changed.count(), 1);
        // Empty but not null: it is kept as it is, clears the line and counts as a change. Only
        // null is turned into Ready.
        main->SetStatusMessage(QStringLiteral(""));
        QCOMPARE(main->StatusMessage(), QStringLiteral(""));
        QCOMPARE(changed.count(), 2);
    }

    // The back-end client writes its failure into the status bar through the status the
    // windowed start attaches to the main view model, and stays silent while updating.
    void clientStatusReachesTheStatusBar()
    {
        auto& settings = Models::SettingData::Instance();
        // A full copy, since the lines below change the shared instance that the client reads. It
        // is written back as the last step.
        const Models::SettingData saved = settings;
        settings.DevFlag = true;
        settings.DevServer = std::string("no address at all"); // fails before any connection

        // The client gets the status object before a main view model exists. Until Attach is
        // called, its failures have nowhere to go.
        auto status = std::make_shared<ViewModels::MainViewModelStatus>();
        Services::DevHttpService http(Services::DevHttpService::DefaultTimeoutMs, status);
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        // The request fails, but the status isn't attached yet, so the main view model keeps its
        // starting text.
        QVERIFY(!Utils::WaitFor(http.GetMapAliveAsync()));
        QVERIFY(main->StatusMessage().startsWith(QLatin1String("Copyright")));

        status->Attach(main.get());
        // The flag is read through the attached status, not copied at Attach, so setting it
        // afterwards still silences the next failure.
        main->UpdatingFlag = true;
        QVERIFY(status->UpdatingFlag());
        QVERIFY(!Utils::WaitFor(http.GetMapAliveAsync()));
        QVERIFY(main->StatusMessage().startsWith(QLatin1String("Copyright")));
        main->UpdatingFlag = false;
        QVERIFY(!Utils::WaitFor(http.GetMapAliveAsync()));
        QCOMPARE(main->StatusMessage(), QStringLiteral("Can't contact server."));

        // The status outlives the view model it was attached to. It must then report "not
        // updating", and another failing call must not reach the destroyed object.
        main.reset();
        QVERIFY(!status->UpdatingFlag());
        QVERIFY(!Utils::WaitFor(http.GetMapAliveAsync()));
        settings = saved;
    }

    void navigationHistoryKeepsTheLast100()
    {
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        const QList<PageInfo*>& pages = main->ProductData()->Pages();
        // The start page is the first entry; 100 more push it out.
        PageInfo* start = main->ViewItemInfo();
        // The remainder runs over pages 0 to 4 and leaves out Settings at 5, the start page. If
        // the loop visited it, its absence from the history would prove nothing.
        for (int i = 0; i < 100; ++i)
            main->NavigateViewToItemInfo(pages.at(i % 5));
        const auto& history = main->Navigation().History();
        // One start entry plus 100 navigations make 101; the oldest is dropped, leaving 100 with
        // the last at index 99. The final step is i = 99, and 99 % 5 = 4, the Deploy page.
        QCOMPARE(history.size(), 100);
        QCOMPARE(main->Navigation().CurrentIndex(), 99);
        QCOMPARE(history.first(), pages.at(0));
        QCOMPARE(history.last(), pages.at(99 % 5));
        QVERIFY(!history.contains(start));
        QCOMPARE(main->ViewItemInfo(), pages.at(99 % 5));
        QCOMPARE(main->ViewSubTitle(), pages.at(99 % 5)->Title());
        QCOMPARE(main->ViewTransitionForward(), false);
    }

    // Navigation tells the pages whether they are shown: one page at a time.
    void navigationTellsPagesWhetherTheyAreShown()
    {
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        const QList<PageInfo*>& pages = main->ProductData()->Pages();
        // Collects every page that says it is shown, so the comparisons catch a page left on by
        // mistake as well as one not switched on.
        const auto shown = [&pages] {
            QList<PageInfo*> result;
            for (PageInfo* page : pages) {
                if (page->IsShown())
                    result.append(page);
            }
            return result;
        };
        QCOMPARE(shown(), QList<PageInfo*> { main->ViewItemInfo() });
        QSignalSpy stopShown(pages.at(1), &PageInfo::IsShownChanged);
        main->NavigateViewToItemInfo(pages.at(1));
        QCOMPARE(shown(), QList<PageInfo*> { pages.at(1) });
        // Going to the page already shown must not switch it off and on again, so the signal count
        // stays at 1.
        main->NavigateViewToItemInfo(pages.at(1));
        QCOMPARE(stopShown.count(), 1);
        main->NavigateViewToItemInfo(pages.at(2));
        QCOMPARE(shown(), QList<PageInfo*> { pages.at(2) });
        QCOMPARE(stopShown.count(), 2);
        // Navigating to null hides the current page and shows no other.
        main->NavigateViewToItemInfo(nullptr);
        QCOMPARE(shown(), QList<PageInfo*> {});
    }

    // The status line's year and a null alive time come from the clock the view model
    // was given.
    void timeComesFromTheClock()
    {
        // A fixed moment lets the checks compare exact text, with no dependence on when the test
        // runs.
        struct FixedClock final : Utils::IClock {
            QDateTime Now() const override { return QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)); }
        };
        KavendrelTest::ViewModelFixture fixture;
        auto services = fixture.Services();
        // Replaced before the view model is built, because the status line already contains the
        // year when the constructor returns.
        services.Clock = std::make_shared<FixedClock>();
        MainViewModel main(services);
        QVERIFY2(main.StatusMessage().contains(QLatin1String("2031")), qPrintable(main.StatusMessage()));
        // A null time is replaced by the clock's moment in the locale's short format, so the
        // expected text is built the same way instead of being written out.
        main.SetAlvieTime(QString());
        QCOMPARE(main.AlvieTime(), QLocale().toString(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)), QLocale::ShortFormat));
    }

    void navigatingToTheCurrentPageAddsOnlyHistory()
    {
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        PageInfo* stop = main->ProductData()->Pages().at(1);
        main->NavigateViewToItemInfo(stop);
        // The spies start after the first visit to Stop, so they count only what the repeated
        // navigation sends.
        QSignalSpy page(main.get(), &MainViewModel::ViewItemInfoChanged);
        QSignalSpy element(main.get(), &MainViewModel::ViewElementChanged);
        QSignalSpy subtitle(main.get(), &MainViewModel::ViewSubTitleChanged);

        main->NavigateViewToItemInfo(stop);
        QCOMPARE(page.count(), 0);
        QCOMPARE(element.count(), 0);
        QCOMPARE(subtitle.count(), 0);
        // The start page and two entries for Stop: a repeated visit is recorded even though
        // nothing on screen changes.
        QCOMPARE(main->Navigation().History().size(), 3);

        main->NavigateViewToItemInfo(nullptr);
        QCOMPARE(main->ViewItemInfo(), nullptr);
        // Checks for null, not just empty: without a page there is no subtitle at all.
        QVERIFY(main->ViewSubTitle().isNull());
    }

    void drawerToggle()
    {
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        Utils::Command* toggle = main->ToggleDrawerOpenCommand();
        // The same command object each time, so a view can hold on to it.
        QCOMPARE(main->ToggleDrawerOpenCommand(), toggle);
        QVERIFY(toggle->canExecute());
        // The drawer starts open, so the first run closes it and the second opens it again.
        toggle->execute();
        QCOMPARE(main->IsDrawerOpen(), false);
        toggle->execute();
        QCOMPARE(main->IsDrawerOpen(), true);
    }

    void alivePollShowsTheAnswer_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server time") << std::optional<QString>(QStringLiteral("2026-12-21 10:00:00"))
                                     << "2026-12-21 10:00:00";
        // No answer and an empty answer are kept apart: the first shows the placeholder, the
        // second shows an empty text.
        QTest::newRow("no answer") << std::optional<QString>() << "<None>";
        QTest::newRow("empty answer") << std::optional<QString>(QStringLiteral("")) << "";
    }

    void alivePollShowsTheAnswer()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, shown);

        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        // A known old value, so that even the row expecting an empty text can pass only if the
        // answer was written.
        main->SetAlvieTime(QStringLiteral("before"));
        main->OnAliveTick();
        // The tick sends its request at once, and the request stays open until the test resolves
        // it.
        QCOMPARE(fixture.Http->Alive.Count(), 1);
        fixture.Http->Alive.Last().Resolve(answer);
        // Runs the event loop until the text matches or the time runs out, since the answer need
        // not be applied within Resolve.
        QTRY_COMPARE(main->AlvieTime(), shown);
    }

    void alivePollSkippedWhileUpdating()
    {
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        main->SetAlvieTime(QStringLiteral("last"));
        main->UpdatingFlag = true;
        main->OnAliveTick();
        main->OnAliveTick();
        // Ticks during an update send nothing, and the last shown time stays.
        QCOMPARE(fixture.Http->Alive.Count(), 0);
        QCOMPARE(main->AlvieTime(), QStringLiteral("last"));

        main->UpdatingFlag = false;
        // With an automatic reply the request completes inside the tick, so the result can be
        // compared without waiting. One request in total also shows that the two skipped ticks
        // weren't caught up on.
        fixture.Http->Alive.AutoReply = std::optional<QString>();
        main->OnAliveTick();
        QCOMPARE(fixture.Http->Alive.Count(), 1);
        QCOMPARE(main->AlvieTime(), QStringLiteral("<None>"));
    }

    void alivePollFailureEndsOnlyThatTick()
    {
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        main->SetAlvieTime(QStringLiteral("last"));
        main->OnAliveTick();
        QStringList lines;
        Utils::Console::SetSink([&lines](const QString& line) { lines.append(line); });
        // A failed request is logged, and the shown time is left alone, not replaced by the
        // placeholder.
        fixture.Http->Alive.Last().Fail(QStringLiteral("connection reset"));
        QTRY_COMPARE(lines, QStringList { QStringLiteral("Alive poll failed: connection reset") });
        Utils::Console::SetSink({});
        QCOMPARE(main->AlvieTime(), QStringLiteral("last"));

        // The next tick must send a new request and show its answer; one failure doesn't stop the
        // poll.
        main->OnAliveTick();
        fixture.Http->Alive.Last().Resolve(QStringLiteral("back"));
        QTRY_COMPARE(main->AlvieTime(), QStringLiteral("back"));
    }

    void alivePollLastToCompleteDecides()
    {
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        // A tick doesn't wait for the one before it, so three requests are open together.
        main->OnAliveTick();
        main->OnAliveTick();
        main->OnAliveTick();
        QCOMPARE(fixture.Http->Alive.Count(), 3);

        // Answered in the order 2, 0, 1. Each answer is shown when it arrives, so the older
        // request 0 overwrites the newer request 2, and the empty answer to request 1 stays last.
        // Waiting after each one keeps that order fixed.
        fixture.Http->Alive.At(2).Resolve(QStringLiteral("third"));
        QTRY_COMPARE(main->AlvieTime(), QStringLiteral("third"));
        fixture.Http->Alive.At(0).Resolve(QStringLiteral("first"));
        QTRY_COMPARE(main->AlvieTime(), QStringLiteral("first"));
        fixture.Http->Alive.At(1).Resolve(std::nullopt);
        QTRY_COMPARE(main->AlvieTime(), QStringLiteral("<None>"));
    }

    void alivePollTimerTicksEverySecond()
    {
        KavendrelTest::ViewModelFixture fixture;
        MainViewModel main(fixture.Services());
        // Found by its object name, so renaming the timer breaks this lookup. Reading its settings
        // avoids waiting for real ticks.
        auto* timer = main.findChild<QTimer*>(QStringLiteral("AlivePoll"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        QVERIFY(!timer->isSingleShot());
    }

    void themeReloadsPageIcons()
    {
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        Styling::Theme* theme = Styling::Theme::Instance();

        // An icon with no dark twin keeps its light file.
        QTemporaryDir folder;
        const QString lonely = folder.filePath(QStringLiteral("lonely.svg"));
        QFile file(lonely);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        file.close();
        // Belongs to no page list, yet must follow the theme too. Its folder holds only the light
        // icon.
        PageInfo spare;
        spare.SetImageUri(QUrl::fromLocalFile(lonely));

        theme->SetIsDark(true);
        for (PageInfo* page : main->ProductData()->Pages()) {
            // The dark name is made from the light one: home.svg becomes home-dark.svg. ImageUri
            // keeps the light address, and only ImageSource changes with the theme.
            const QString dark = page->ImageUri().toString().replace(QLatin1String(".svg"), QLatin1String("-dark.svg"));
            QCOMPARE(page->ImageSource().toString(), dark);
            QVERIFY2(QFile::exists(QLatin1Char(':') + page->ImageSource().path()), qPrintable(dark));
        }
        // Pointing at a missing dark file would leave the page without an icon.
        QCOMPARE(spare.ImageSource(), QUrl::fromLocalFile(lonely));

        theme->SetIsDark(false);
        for (PageInfo* page : main->ProductData()->Pages())
            QCOMPARE(page->ImageSource(), page->ImageUri());

        // Created after the theme changes, so the single signal expected below comes from clearing
        // the address.
        QSignalSpy cleared(&spare, &PageInfo::ImageSourceChanged);
        spare.SetImageUri(QUrl());
        QVERIFY(spare.ImageSource().isEmpty());
        QCOMPARE(cleared.count(), 1);
    }

    void serverPageOpensTheMakersPage()
    {
        KavendrelTest::ViewModelFixture fixture;
        auto main = fixture.MakeMain();
        UrlCatcher catcher;
        // Sends https addresses to the catcher, so no browser opens during the test.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        // Index 3 is the Server page. The cast gives null if the order changes, and the check
        // after it stops the test there.
        auto* server = qobject_cast<ViewModels::ServerPageViewModel*>(main->ProductData()->Pages().at(3));
        QVERIFY(server);
        QVERIFY(server->BuyCommand()->canExecute());
        server->BuyCommand()->execute();
        // Removed before the comparison, which returns early on failure, so that the handler isn't
        // left pointing at the destroyed local catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.Opened, QList<QUrl> { QUrl(QString::fromLatin1(ViewModels::ServerPageViewModel::MakerUrl)) });
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT classes are declared
// in a .cpp file.
QTEST_MAIN(TestMainViewModel)
#include "tst_MainViewModel.moc"
