/*
 * Drives the home page's wizard through its four steps, from the choice of a content over naming
 * the users and binding their headsets to the start, with the real HTTP client talking to a
 * loopback back end. HomeFixture resets the process-wide settings, points them at that back end
 * and stops the page's own online poll, so that requests come only from what a test does. A test
 * sets a route, executes a command and then waits for the step, notice or list that the answer
 * changes; the route must be set before the command that calls it. What was sent is read from the
 * back end's record, what the operator sees from the page and the fake message service.
 */
#include "Ferolin.Kavendrel/Controls/ContentImageProvider.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Services/DevHttpService.h"
#include "Ferolin.Kavendrel/Styling/Theme.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/ViewModels/HomePageViewModel.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/FakeMessageService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Ferolin::Kavendrel;
using KavendrelTest::LoopbackBackend;
using Models::SettingData;
using Models::UserEntry;
using Route = LoopbackBackend::Route;
using Services::NotificationType;
using ViewModels::HomePageViewModel;

namespace {

// Room no load can eat, for a request that must not time out.
constexpr int RoomyMs = 60'000;

// Runs the event loop while it waits, which the client needs to receive its answers. On failure it
// returns from the function it stands in, so it fits only functions that return void.
#define WAIT_FOR(condition) QTRY_VERIFY_WITH_TIMEOUT(condition, RoomyMs)

// A call the back end refuses, and one it never answers.
void notDoneRows()
{
    // Shared by the start and the bind tests. The 200 in the second row has no effect, because the
    // connection is closed before a status is sent.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closed");
    QTest::newRow("refused") << 500 << false;
    QTest::newRow("no answer") << 200 << true;
}

// Takes an array or an object, since a QJsonDocument can be built from nothing else. Any other
// value ends up as "{}".
std::string json(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString()
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
}

// Bodies are compared as objects, so the order of the keys and the blanks between them do not
// matter. A body that is not a JSON object gives an empty one, which fails the comparison.
QJsonObject parsed(const std::string& body) { return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object(); }

// The answer of the user service to a team creation: the team's id and one user per id.
std::string teamAnswer(int teamId, const QList<int>& userIds)
{
    // teamAnswer(42, {11}) gives team 42 with one user of id 11 named "U11". These names differ
    // from those typed in the rows, so a page that took its names from the answer would be
    // noticed.
    QJsonArray users;
    for (int id : userIds)
        users.append(QJsonObject { { "userId", id }, { "name", QStringLiteral("U%1").arg(id) } });
    return json(QJsonObject { { "teamDataVo", QJsonObject { { "teamId", teamId }, { "userDataVos", users } } } });
}

// The wizard alone, with the real back-end client against a loopback back end through the
// development switch, and the notifications it sends.
struct HomeFixture {
    // Page is the last member and so the first to be destroyed, while the client, the messages and
    // the back end it works with still exist.
    KavendrelTest::TestHome Home;
    LoopbackBackend Backend;
    // The long time limit keeps a slow machine from turning an answered request into one without
    // an answer.
    std::shared_ptr<Services::DevHttpService> Http = std::make_shared<Services::DevHttpService>(RoomyMs);
    std::shared_ptr<KavendrelTest::FakeMessageService> Messages = std::make_shared<KavendrelTest::FakeMessageService>();
    std::unique_ptr<HomePageViewModel> Page;

    HomeFixture()
    {
        // The settings are shared by the whole process, so the defaults are restored first;
        // otherwise a test would see the content list that an earlier one had shortened or
        // cleared.
        auto& settings = SettingData::Instance();
        settings = SettingData();
        settings.DevFlag = true;
        settings.DevServer = Backend.BaseUrl().toStdString();
        // The ids 3, 5 and 8 differ from the positions 0, 1 and 2, so a position taken for an id
        // shows at once.
        settings.ContentList = std::vector<Models::ContentEntry> {
            { 3, std::string("Ocean Trip"), std::string("ocean.png") },
            { 5, std::string("Moon"), std::string("moon.png") },
            { 8, std::string("Forest"), std::string("forest.png") },
        };
        Page = std::make_unique<HomePageViewModel>(Http, Messages);
        // From here on the online list is asked for only by a test's own OnOnlineTick() or by
        // Next. With the timer running, a tick could change the rows and the request counts in the
        // middle of a test. The timer is found by its object name, which must stay as it is.
        Page->findChild<QTimer*>(QStringLiteral("OnlinePoll"))->stop();
        // Showing the page fills the gallery from the content list, so this has to follow the
        // settings above.
        Page->SetIsShown(true);
    }

    // Numbers start at 1, as in UserEntry::No(). Returning to the first step replaces the rows, so
    // a test should call this again afterwards and not keep the pointer.
    UserEntry* Row(int no) const { return Page->Users().at(no - 1); }

    // The texts in the order they were sent. Comparing the whole list also shows that no second
    // notice came.
    QStringList Notices() const
    {
        QStringList texts;
        for (const auto& m : Messages->Messages)
            texts.append(m.Text);
        return texts;
    }

    // Copies the requests that match both method and path exactly, in the order of the back end's
    // record.
    std::vector<LoopbackBackend::Request> Requests(const std::string& method, const std::string& path) const
    {
        std::vector<LoopbackBackend::Request> matching;
        for (const auto& r : Backend.Requests()) {
            if (r.Method == method && r.Path == path)
                matching.push_back(r);
        }
        return matching;
    }

    // Each entry is a key and a status with a comma between them, such as "X7,Ready". An empty
    // list is sent as "[]", a proper answer saying that nothing is online, which the page treats
    // differently from a failed query when it starts an experience.
    void AnswerOnline(const QStringList& entries)
    {
        Backend.SetRoute("GET", "/Scan/ListAllOnlineDevices", Route { 200, json(QJsonArray::fromStringList(entries)) });
    }

    // One tick of the online poll, answered with entries; the test waits for what the
    // answer changes.
    void Tick(const QStringList& entries)
    {
        // The answer has to be in place before the tick. The tick asks for it only while the page
        // is shown at "Bind Device", so other steps see no change.
        AnswerOnline(entries);
        Page->OnOnlineTick();
    }

    // At "Bind Device" with rows 1 (Test) and 2 (Ann) named, user ids 11 and 12 and team 42.
    void ToBindDevice()
    {
        // The first Next only moves to the user step. The second one creates the team, and the
        // step changes after the answer has been taken over, so the wait also ensures that the
        // rows have their ids. Row 1 has its name from the start, hence two ids.
        Page->NavigateToNextCommand()->execute();
        Row(2)->SetName(QStringLiteral("Ann"));
        Backend.SetRoute("POST", "/Teams", Route { 200, teamAnswer(42, { 11, 12 }) });
        Page->NavigateToNextCommand()->execute();
        WAIT_FOR(Page->StepIndex() == 2);
    }

};

} // namespace

// The _data slots supply the rows for the test of the same name; init() and cleanup() run around
// each of these rows, not just once per test.
class TestHomePageViewModel : public QObject {
    Q_OBJECT

private slots:
    // Swallows the console output during a test; cleanup() puts an empty sink back, so nothing of
    // one test's sink remains for the next.
    void init() { Utils::Console::SetSink([](const QString&) {}); }
    void cleanup() { Utils::Console::SetSink({}); }

    void freshWizard()
    {
        HomeFixture f;
        HomePageViewModel& page = *f.Page;
        // Steps count from 0 in StepIndex() but from 1 in the visibility flags, so index 0 goes
        // with IsStep1Visible().
        QCOMPARE(page.StepIndex(), 0);
        QVERIFY(page.IsStep1Visible() && !page.IsStep2Visible() && !page.IsStep3Visible() && !page.IsStep4Visible());
        QCOMPARE(page.Users().size(), 8);
        for (int no = 1; no <= 8; ++no) {
            const UserEntry* row = f.Row(no);
            QCOMPARE(row->No(), no);
            // Only the first row starts with a name, which is why the wizard can go on without any
            // typing.
            QCOMPARE(row->Name(), no == 1 ? QStringLiteral("Test") : QString());
            QCOMPARE(row->HasName(), no == 1);
            QCOMPARE(row->Language(), QStringLiteral("zh-CN"));
            QCOMPARE(row->Mobility(), QStringLiteral("Walk"));
            QCOMPARE(row->ID(), QString());
            QCOMPARE(row->DeviceKey(), QString());
            QCOMPARE(row->BindFlag(), false);
        }
        QCOMPARE(page.TeamID(), QString());
        QCOMPARE(page.SupportedLanguages(), (QStringList { "zh-CN", "en-US", "ja-JP" }));
        QCOMPARE(page.UserModes(), (QStringList { "Walk", "Wheelchair" }));
        QCOMPARE(page.DeviceStatusList()->rowCount(), 0);
        // The getter must return the same command each time, because buttons and signal
        // connections hold on to it.
        QCOMPARE(page.NavigateToNextCommand(), page.NavigateToNextCommand());
        QVERIFY(page.NavigateToNextCommand()->canExecute());
        QVERIFY(!page.NavigateToPreviousCommand()->canExecute());
        // Shown, the gallery holds the stored contents and the first is chosen.
        QCOMPARE(page.Images().size(), 3);
        QCOMPARE(page.SelectedImage(), page.Images().at(0));
        QCOMPARE(page.ContentID(), 3);
        // The page's content name puts the id before the name; an ImageItem's ContentName() holds
        // the name alone.
        QCOMPARE(page.ContentName(), QStringLiteral("3:Ocean Trip"));
        // Default settings are not enough to start; those of the fixture are, which differ in the
        // development switch, the server address and the content list.
        QVERIFY(!page.WantsToStart(SettingData()));
        QVERIFY(page.WantsToStart(SettingData::Instance()));
    }

    void stepFlagsFollowTheStepAfterTheCommands()
    {
        HomeFixture f;
        HomePageViewModel& page = *f.Page;
        // One list collects the signals of the page and of the command, since a spy per signal
        // would count them but lose the order between them.
        QStringList order;
        connect(&page, &HomePageViewModel::StepIndexChanged, [&] { order << "StepIndex"; });
        connect(page.NavigateToPreviousCommand(), &Utils::Command::canExecuteChanged, [&] { order << "Previous"; });
        connect(&page, &HomePageViewModel::IsStep1VisibleChanged, [&] { order << "1"; });
        connect(&page, &HomePageViewModel::IsStep2VisibleChanged, [&] { order << "2"; });
        connect(&page, &HomePageViewModel::IsStep3VisibleChanged, [&] { order << "3"; });
        connect(&page, &HomePageViewModel::IsStep4VisibleChanged, [&] { order << "4"; });
        page.NavigateToNextCommand()->execute();
        // All four flags are announced, although only the first two change between step 0 and step
        // 1, and each is announced once.
        QCOMPARE(order, (QStringList { "StepIndex", "Previous", "1", "2", "3", "4" }));
        QVERIFY(page.IsStep2Visible());
        // Setting the index directly skips the checks and requests of Next. Index 3 is the last
        // step, so Next is disabled there.
        page.SetStepIndex(3);
        QVERIFY(page.IsStep4Visible());
        QVERIFY(!page.NavigateToNextCommand()->canExecute());
    }

    void nextAtCreateUserSendsTheNamedRows()
    {
        HomeFixture f;
        HomePageViewModel& page = *f.Page;
        page.NavigateToNextCommand()->execute();
        QCOMPARE(page.StepIndex(), 1);
        // The named rows are 1, 3 and 5, with gaps between them. The ids of the answer must follow
        // the order of the rows sent and not the row numbers.
        f.Row(1)->SetName(QStringLiteral("Ann"));
        f.Row(1)->SetLanguage(QStringLiteral("en-US"));
        f.Row(1)->SetMobility(QStringLiteral("Wheelchair"));
        f.Row(3)->SetName(QStringLiteral("Bo"));
        // Only the exact word is Walk.
        f.Row(3)->SetMobility(QStringLiteral("walk"));
        f.Row(5)->SetName(QStringLiteral("Cy"));
        f.Row(5)->SetLanguage(QStringLiteral("ja-JP"));
        // A name of blanks is no name: not sent, no id.
        f.Row(7)->SetName(QStringLiteral("  \t "));
        // An id from an earlier team does not survive on a row that is not sent.
        f.Row(2)->SetID(QStringLiteral("99"));
        // One id more than rows sent: it goes nowhere.
        f.Backend.SetRoute("POST", "/Teams", Route { 200, teamAnswer(42, { 11, 12, 13, 14 }) });

        page.NavigateToNextCommand()->execute();
        WAIT_FOR(page.StepIndex() == 2);
        const auto sent = f.Requests("POST", "/Teams");
        QCOMPARE(sent.size(), size_t(1));
        // Follows from the rows set above: "Wheelchair" gives mobility 1, and so does "walk",
        // which is not the exact word; the untouched "Walk" of row 5 gives 0. The content is the
        // first one, chosen when the page was shown. The whole object is compared, so an
        // additional key would fail too.
        const QJsonObject expected {
            { "users",
                QJsonArray {
                    QJsonObject { { "name", "Ann" }, { "lang", "en-US" }, { "mobility", 1 }, { "gender", 2 } },
                    QJsonObject { { "name", "Bo" }, { "lang", "zh-CN" }, { "mobility", 1 }, { "gender", 2 } },
                    QJsonObject { { "name", "Cy" }, { "lang", "ja-JP" }, { "mobility", 0 }, { "gender", 2 } },
                } },
            { "contentId", 3 },
        };
        QCOMPARE(parsed(sent[0].Body), expected);
        QCOMPARE(page.TeamID(), QStringLiteral("42"));
        // Id 11 goes to row 1, 12 to row 3 and 13 to row 5, while 14 finds no row. Row 2 loses its
        // old 99, and row 7 with its blanks gets nothing.
        const QStringList ids { "11", "", "12", "", "13", "", "", "" };
        for (int no = 1; no <= 8; ++no)
            QCOMPARE(f.Row(no)->ID(), ids[no - 1]);
        QVERIFY(f.Messages->Messages.isEmpty());
    }

    void firstRowMustHaveAName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks only") << "   ";
    }

    void firstRowMustHaveAName()
    {
        QFETCH(QString, first);
        HomeFixture f;
        f.Page->NavigateToNextCommand()->execute();
        f.Row(1)->SetName(first);
        // A name in another row does not help: it is the first row that must have one.
        f.Row(2)->SetName(QStringLiteral("Ann"));
        f.Page->NavigateToNextCommand()->execute();
        // No wait is needed, because the check is made before anything is sent and the notice is
        // there when execute() returns.
        QCOMPARE(f.Notices(), QStringList { QStringLiteral("Must input one user's name.") });
        QCOMPARE(f.Messages->Messages[0].Title, QStringLiteral("Error"));
        QCOMPARE(f.Messages->Messages[0].Type, std::optional(NotificationType::Error));
        QCOMPARE(f.Page->StepIndex(), 1);
        QCOMPARE(f.Backend.Count("POST", "/Teams"), 0);
    }

    void teamNotCreatedStaysAtCreateUser_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<std::string>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("teamId");
        // The id left on the page differs: a refused call leaves "0", just as an answer with team
        // 0 does, while a call without any answer leaves it empty.
        QTest::newRow("refused") << 500 << std::string() << false << "0";
        QTest::newRow("answered with team 0") << 200 << teamAnswer(0, {}) << false << "0";
        QTest::newRow("no answer at all") << 200 << std::string() << true << "";
    }

    void teamNotCreatedStaysAtCreateUser()
    {
        QFETCH(int, status);
        QFETCH(std::string, answer);
        QFETCH(bool, closed);
        QFETCH(QString, teamId);
        HomeFixture f;
        f.Page->NavigateToNextCommand()->execute();
        // The braces set the status and the body; closing the connection is a separate field and
        // is set on its own.
        Route route { status, answer };
        route.CloseWithoutAnswer = closed;
        f.Backend.SetRoute("POST", "/Teams", route);
        f.Page->NavigateToNextCommand()->execute();
        // The step does not change on a failure, so the notice is the only thing to wait for. Once
        // it is there, the checks below see the final state.
        WAIT_FOR(!f.Messages->Messages.isEmpty());
        QCOMPARE(f.Notices(), QStringList { QStringLiteral("Create team failed.") });
        QCOMPARE(f.Messages->Messages[0].Type, std::optional(NotificationType::Error));
        QCOMPARE(f.Page->StepIndex(), 1);
        QCOMPARE(f.Page->TeamID(), teamId);
        QCOMPARE(f.Row(1)->ID(), QString());
    }

    // Next at "Bind Device" asks for the online list and checks the rows in order.
    void startCheck_data()
    {
        QTest::addColumn<QString>("key1");
        QTest::addColumn<QString>("key2");
        QTest::addColumn<QStringList>("online");
        QTest::addColumn<QString>("refusal"); // empty: the start goes out
        const QStringList ready { "X7,Ready", "X8,Ready" };
        QTest::newRow("both ready") << "X7" << "X8" << ready << "";
        // Row 2 is the one named Ann, and a row with a name needs a headset.
        QTest::newRow("named row without a headset") << "X7" << "" << ready << "Must bind device Ann.";
        // Both rows would fail here, the first for its missing headset and the second because X8
        // is preparing. Only the first is reported, since the check ends there.
        QTest::newRow("first failing row decides") << "" << "X8" << QStringList { "X8,Preparing" }
                                                   << "Must bind device Test.";
        QTest::newRow("listed, preparing") << "X7" << "X8" << QStringList { "X7,Ready", "X8,Preparing" }
                                           << "Must wait device is ready X8.";
        // The status is compared exactly, so "ready" does not count as "Ready".
        QTest::newRow("listed, ready in other letter case") << "X7" << "X8" << QStringList { "X7,Ready", "X8,ready" }
                                                            << "Must wait device is ready X8.";
        QTest::newRow("listed without a status") << "X7" << "X8" << QStringList { "X7,Ready", "X8" }
                                                 << "Must wait device is ready X8.";
        // The start takes the first entry for X8 and ignores the second. The device list is
        // stricter: its Merge() rejects a whole answer that has a key twice.
        QTest::newRow("first entry of a key counts") << "X7" << "X8"
                                                     << QStringList { "X7,Ready", "X8,Ready", "X8,Preparing" } << "";
        // Only a headset that is listed with another status holds the start back. One that is not
        // listed at all is let through.
        QTest::newRow("not listed passes") << "X7" << "X8" << QStringList { "X7,Ready" } << "";
        QTest::newRow("nothing listed passes") << "X7" << "X8" << QStringList() << "";
    }

    void startCheck()
    {
        QFETCH(QString, key1);
        QFETCH(QString, key2);
        QFETCH(QStringList, online);
        QFETCH(QString, refusal);
        HomeFixture f;
        f.ToBindDevice();
        // Set after ToBindDevice(), because the rows have to exist with their ids first; an empty
        // key stands for a row without a headset.
        f.Row(1)->SetDeviceKey(key1);
        f.Row(2)->SetDeviceKey(key2);
        f.AnswerOnline(online);
        f.Backend.SetRoute("POST", "/Scan/startExperience", Route { 200, "{}" });

        f.Page->NavigateToNextCommand()->execute();
        // Both outcomes send exactly one notice, so the same wait serves the refusal and the
        // start.
        WAIT_FOR(!f.Messages->Messages.isEmpty());
        if (refusal.isEmpty()) {
            QCOMPARE(f.Notices(), QStringList { QStringLiteral("Staring Experience.") });
            QCOMPARE(f.Messages->Messages[0].Title, QStringLiteral("Information"));
            QCOMPARE(f.Messages->Messages[0].Type, std::optional(NotificationType::Information));
            QCOMPARE(f.Backend.Count("POST", "/Scan/startExperience"), 1);
            QCOMPARE(f.Page->StepIndex(), 3);
            // A successful start clears ids, headsets and bind flags, so the rows can be used for
            // a new team, but it keeps the names, as row 2 shows below.
            for (const UserEntry* row : f.Page->Users()) {
                QCOMPARE(row->ID(), QString());
                QCOMPARE(row->DeviceKey(), QString());
                QCOMPARE(row->BindFlag(), false);
            }
            QCOMPARE(f.Row(2)->Name(), QStringLiteral("Ann"));
        } else {
            QCOMPARE(f.Notices(), QStringList { refusal });
            QCOMPARE(f.Messages->Messages[0].Title, QStringLiteral("Error"));
            // The refusal comes from the page's own check, before the start request is sent.
            QCOMPARE(f.Backend.Count("POST", "/Scan/startExperience"), 0);
            QCOMPARE(f.Page->StepIndex(), 2);
        }
    }

    void startOrderOfOneRow()
    {
        HomeFixture f;
        f.Page->NavigateToNextCommand()->execute();
        // Another content is chosen when the user step is already shown. The order below must
        // carry its id 5 and not the first content's 3.
        f.Page->SetSelectedImage(f.Page->Images().at(1)); // content 5
        f.Row(1)->SetLanguage(QStringLiteral("ja-JP"));
        // Blanks are no name: the row is no user, needs no headset and gets no order.
        f.Row(2)->SetName(QStringLiteral("   "));
        f.Backend.SetRoute("POST", "/Teams", Route { 200, teamAnswer(42, { 11 }) });
        f.Page->NavigateToNextCommand()->execute();
        WAIT_FOR(f.Page->StepIndex() == 2);
        // The device number is what follows the first letter, so "A7" gives 7.
        f.Row(1)->SetDeviceKey(QStringLiteral("A7"));
        f.AnswerOnline({ QStringLiteral("A7,Ready") });
        f.Backend.SetRoute("POST", "/Scan/startExperience", Route { 200, "{}" });

        f.Page->NavigateToNextCommand()->execute();
        WAIT_FOR(f.Page->StepIndex() == 3);
        const auto sent = f.Requests("POST", "/Scan/startExperience");
        QCOMPARE(sent.size(), size_t(1));
        const QJsonObject zero { { "x", 0 }, { "y", 0 }, { "z", 0 } };
        // Taken from the page are the team, the user, the device, the content id and the language;
        // the rest are fixed values here. The device number stands in two places, and the names of
        // content and user are sent empty although the page knows them. The gender is 3 here but 2
        // when the team is created.
        const QJsonObject order {
            { "teamId", 42 },
            { "userId", 11 },
            { "deviceId", 7 },
            { "mapIndex", 0 },
            { "mapIndexName", "" },
            { "contentId", 5 },
            { "contentName", "" },
            { "time", 0 },
            { "mapOffset", QJsonObject { { "x", -10000 }, { "y", 0 }, { "z", -10000 } } },
            { "mapRotation", 0 },
            { "userName", "" },
            { "lang", "ja-JP" },
            { "oldDeviceId", 7 },
            { "oldUserId", 0 },
            { "deviceReadyStatus", 0 },
            { "buttonTag", 0 },
            { "stepIndex", 0 },
            { "stepOffset", zero },
            { "stepRotation", 0 },
            { "gender", 3 },
            { "mobility", 0 },
            { "height", 180 },
        };
        // One order in the array shows that the row with blanks was left out. Since the whole body
        // is compared, a missing or additional field fails the test.
        QCOMPARE(parsed(sent[0].Body), (QJsonObject { { "startExperienceVos", QJsonArray { order } }, { "callbackId", 0 } }));
        // The team's id remains after the start, unlike the ids of the users.
        QCOMPARE(f.Page->TeamID(), QStringLiteral("42"));
    }

    // A refused or failed start stays at "Bind Device" with the team and the headsets, so
    // the operator can try again.
    void startNotDoneCanBeRetried_data() { notDoneRows(); }

    void startNotDoneCanBeRetried()
    {
        QFETCH(int, status);
        QFETCH(bool, closed);
        HomeFixture f;
        f.ToBindDevice();
        f.Row(1)->SetDeviceKey(QStringLiteral("X7"));
        f.Row(2)->SetDeviceKey(QStringLiteral("X8"));
        // Set by hand without a bind request, just to see below that a failed start does not clear
        // it.
        f.Row(1)->SetBindFlag(true);
        f.AnswerOnline({ QStringLiteral("X7,Ready"), QStringLiteral("X8,Ready") });
        Route route { status, "{}" };
        route.CloseWithoutAnswer = closed;
        f.Backend.SetRoute("POST", "/Scan/startExperience", route);

        f.Page->NavigateToNextCommand()->execute();
        WAIT_FOR(!f.Messages->Messages.isEmpty());
        QCOMPARE(f.Notices(), QStringList { QStringLiteral("Start experience failed.") });
        QCOMPARE(f.Messages->Messages[0].Type, std::optional(NotificationType::Error));
        // After a failure the ids, headsets and flags stay as they were, while a successful start
        // clears them. Clearing them before the answer is known would force the operator to bind
        // again.
        QCOMPARE(f.Page->StepIndex(), 2);
        QCOMPARE(f.Row(1)->ID(), QStringLiteral("11"));
        QCOMPARE(f.Row(2)->DeviceKey(), QStringLiteral("X8"));
        QCOMPARE(f.Row(1)->BindFlag(), true);

        // Only the route changes. The second Next goes through the same checks with the same rows
        // and needs no new team and no new binding.
        f.Backend.SetRoute("POST", "/Scan/startExperience", Route { 200, "{}" });
        f.Page->NavigateToNextCommand()->execute();
        WAIT_FOR(f.Page->StepIndex() == 3);
        // The notice of the first attempt is still in the list, so the last one is looked at.
        QCOMPARE(f.Notices().last(), QStringLiteral("Staring Experience."));
    }

    void startWithoutOnlineListIsShown()
    {
        HomeFixture f;
        f.ToBindDevice();
        f.Row(1)->SetDeviceKey(QStringLiteral("X7"));
        f.Row(2)->SetDeviceKey(QStringLiteral("X8"));
        // A failed query stops the start, although an empty list would let it pass. The poll
        // handles it in another way and takes a failed query as nothing online.
        f.Backend.SetRoute("GET", "/Scan/ListAllOnlineDevices", Route { 503, "" });
        f.Page->NavigateToNextCommand()->execute();
        WAIT_FOR(!f.Messages->Messages.isEmpty());
        QCOMPARE(f.Notices(), QStringList { QStringLiteral("Can't list the online devices.") });
        QCOMPARE(f.Page->StepIndex(), 2);
        QCOMPARE(f.Backend.Count("POST", "/Scan/startExperience"), 0);
    }

    // A number that does not parse ends the command with a notice, and nothing is sent.
    void numbersThatDoNotParse_data()
    {
        QTest::addColumn<QString>("teamId");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("notice");
        QTest::newRow("team id") << "4x2" << "11" << "X7" << "TeamID is not a number: '4x2'.";
        QTest::newRow("user id") << "42" << "" << "X7" << "The user ID of Test is not a number: ''.";
        // After the letter nothing is left to be read as a number.
        QTest::newRow("key of one letter") << "42" << "11" << "X" << "The device key X holds no device number.";
        // 2147483648 is one more than the largest 32-bit signed number, 2147483647.
        QTest::newRow("key too large") << "42" << "11" << "X2147483648" << "The device key X2147483648 holds no device number.";
    }

    void numbersThatDoNotParse()
    {
        QFETCH(QString, teamId);
        QFETCH(QString, userId);
        QFETCH(QString, key);
        QFETCH(QString, notice);
        HomeFixture f;
        f.Backend.SetRoute("POST", "/Scan/DeviceBindUser", Route { 200, "{}" });
        f.Backend.SetRoute("POST", "/Scan/startExperience", Route { 200, "{}" });
        // With nothing listed the readiness check passes, so the number that does not parse is
        // what ends the command.
        f.AnswerOnline({});
        // Goes straight to "Bind Device" without creating a team, so that the team and user ids
        // can be written by hand.
        f.Page->SetStepIndex(2);
        f.Page->SetTeamID(teamId);
        UserEntry* row = f.Row(1);
        row->SetDeviceKey(key);
        row->SetID(userId);

        // Bind: the command refuses a row without an id; with one it parses.
        f.Page->BindDeviceCommand()->execute(QVariant::fromValue<QObject*>(row));
        // In the row with the empty user id the command's rule refuses without a notice, so there
        // is nothing to compare.
        if (!userId.isEmpty()) {
            QCOMPARE(f.Notices(), QStringList { notice });
            QCOMPARE(row->BindFlag(), false);
        }
        // Clears the notice of the bind, so that the wait below ends on the one from Next.
        f.Messages->Messages.clear();

        f.Page->NavigateToNextCommand()->execute();
        WAIT_FOR(!f.Messages->Messages.isEmpty());
        QCOMPARE(f.Notices(), QStringList { notice });
        QCOMPARE(f.Page->StepIndex(), 2);
        // Both commands parse their numbers before they send anything, so neither route was
        // called.
        QCOMPARE(f.Backend.Count("POST", "/Scan/DeviceBindUser"), 0);
        QCOMPARE(f.Backend.Count("POST", "/Scan/startExperience"), 0);
    }

    void bindSendsTheRowAndKeepsItDisabled()
    {
        HomeFixture f;
        f.ToBindDevice();
        UserEntry* row = f.Row(2);
        Utils::Command* bind = f.Page->BindDeviceCommand();
        // The row has a name and an id from the team but no headset yet, which is the last thing
        // it needs.
        QVERIFY(!row->IsBindable());
        QSignalSpy bindable(row, &UserEntry::IsBindableChanged);
        row->SetDeviceKey(QStringLiteral("X7"));
        QVERIFY(row->IsBindable());
        QCOMPARE(bindable.count(), 1);
        f.Backend.SetRoute("POST", "/Scan/DeviceBindUser", Route { 200, R"({"user":{"userId":12}})" });

        bind->execute(QVariant::fromValue<QObject*>(row));
        // The flag is set before execute() returns, while the request is still on its way. This is
        // what keeps a second press from sending the request twice.
        QCOMPARE(row->BindFlag(), true);
        QVERIFY(!row->IsBindable());
        // Waits for the request to arrive and not for its answer; the body can be read from the
        // record as soon as the count is 1.
        WAIT_FOR(f.Backend.Count("POST", "/Scan/DeviceBindUser") == 1);
        const QJsonObject device = parsed(f.Requests("POST", "/Scan/DeviceBindUser")[0].Body)["device"].toObject();
        // The ids are held as text on the page but sent as numbers: team "42", user "12" and
        // device 7 out of "X7".
        QCOMPARE(device["teamId"].toInt(), 42);
        QCOMPARE(device["userId"].toInt(), 12);
        QCOMPARE(device["deviceId"].toInt(), 7);
        // A second bind of the row is refused by the rule.
        bind->execute(QVariant::fromValue<QObject*>(row));
        QCOMPARE(row->BindFlag(), true);
        QCOMPARE(f.Backend.Count("POST", "/Scan/DeviceBindUser"), 1);
        QVERIFY(f.Messages->Messages.isEmpty());
        // A parameter that is no row does nothing.
        bind->execute(QVariant(QStringLiteral("X7")));
        bind->execute();
    }

    void bindNotDoneCanBePressedAgain_data() { notDoneRows(); }

    void bindNotDoneCanBePressedAgain()
    {
        QFETCH(int, status);
        QFETCH(bool, closed);
        HomeFixture f;
        f.ToBindDevice();
        UserEntry* row = f.Row(1);
        row->SetDeviceKey(QStringLiteral("X7"));
        Route route { status, "{}" };
        route.CloseWithoutAnswer = closed;
        f.Backend.SetRoute("POST", "/Scan/DeviceBindUser", route);
        f.Page->BindDeviceCommand()->execute(QVariant::fromValue<QObject*>(row));
        // Set at once, as on success, and taken back below when the failure is known, so the
        // button is off just for the time of the request.
        QCOMPARE(row->BindFlag(), true);
        WAIT_FOR(!f.Messages->Messages.isEmpty());
        QCOMPARE(f.Notices(), QStringList { QStringLiteral("Bind device X7 failed.") });
        QCOMPARE(f.Messages->Messages[0].Type, std::optional(NotificationType::Error));
        // Without this reset the row would stay disabled, and the operator could not try the
        // headset again.
        QCOMPARE(row->BindFlag(), false);
        QVERIFY(row->IsBindable());
    }

    // The rule the Bind button follows, and CanBind, as the row changes.
    void bindRuleFollowsTheRow()
    {
        // A row on its own, without a page: the rules belong to the row and change with its
        // setters. IsBindable() needs a name that is not blank, an id, a key and a cleared flag,
        // while CanBind() turns true with the name and false again with the key.
        UserEntry row;
        QSignalSpy bindable(&row, &UserEntry::IsBindableChanged);
        QSignalSpy canBind(&row, &UserEntry::CanBindChanged);
        QVERIFY(!row.IsBindable() && !row.CanBind());
        row.SetName(QStringLiteral("Ann"));
        QVERIFY(row.CanBind());
        QCOMPARE(canBind.count(), 1);
        row.SetID(QStringLiteral("11"));
        // A name and an id are not enough while the key is missing.
        QVERIFY(!row.IsBindable());
        row.SetDeviceKey(QStringLiteral("X7"));
        QVERIFY(row.IsBindable() && !row.CanBind());
        // Two changes: true with the name, false with the key. Setting the id in between announces
        // nothing.
        QCOMPARE(canBind.count(), 2);
        row.SetBindFlag(true);
        QVERIFY(!row.IsBindable());
        row.SetBindFlag(false);
        row.SetName(QStringLiteral("  "));
        QVERIFY(!row.IsBindable() && !row.HasName());
        row.SetName(QStringLiteral("Ann"));
        row.SetID(QString());
        QVERIFY(!row.IsBindable());
        // Each flip announced once: key, flag on, flag off, blank name, name, no id.
        QCOMPARE(bindable.count(), 6);
    }

    void pollKeepsItemsAndFollowsTheRows()
    {
        HomeFixture f;
        f.ToBindDevice();
        Models::DeviceStatusListModel* list = f.Page->DeviceStatusList();
        // The third entry is a lone blank and must not become an item.
        f.Tick({ QStringLiteral("X1,Ready"), QStringLiteral("X2,Preparing"), QStringLiteral(" ") });
        WAIT_FOR(list->Keys() == (QStringList { "X1", "X2" }));
        // The pointer is kept to check later that the same object stays in the list. A view bound
        // to the item would lose its selection if an update replaced it.
        Models::DeviceStatusItem* x2 = list->Items().at(1);
        QCOMPARE(x2->Text(), QStringLiteral("X2,Preparing"));
        f.Row(1)->SetDeviceKey(QStringLiteral("X1"));
        f.Row(2)->SetDeviceKey(QStringLiteral("X2"));
        QSignalSpy text(x2, &Models::DeviceStatusItem::TextChanged);
        QSignalSpy key2(f.Row(2), &UserEntry::DeviceKeyChanged);

        // Three things happen in one answer: X1 is gone, X2 has a new status and X3 is new. The
        // result is X2, X3 although the answer names X3 first, because known items keep their
        // place and new ones are appended.
        f.Tick({ QStringLiteral("X3,Ready"), QStringLiteral("X2,Ready") });
        WAIT_FOR(list->Keys() == (QStringList { "X2", "X3" }));
        QCOMPARE(list->Items().at(0), x2);
        QCOMPARE(x2->Text(), QStringLiteral("X2,Ready"));
        // One change of the status gives one signal, and the text is updated in the existing item.
        QCOMPARE(text.count(), 1);
        QCOMPARE(list->data(list->index(0), Models::DeviceStatusListModel::TextRole).toString(), QStringLiteral("X2,Ready"));
        // The vanished headset leaves its row; the other row hears its key again, so a
        // picker showing it looks it up anew.
        QVERIFY(f.Row(1)->DeviceKey().isNull());
        QCOMPARE(f.Row(2)->DeviceKey(), QStringLiteral("X2"));
        // The key's value is the same as before; the signal comes all the same.
        QCOMPARE(key2.count(), 1);

        // A status change alone keeps the item.
        f.Tick({ QStringLiteral("X2,Running"), QStringLiteral("X3,Ready") });
        // The keys do not change here, so the text is what has to be waited for.
        WAIT_FOR(x2->Text() == QStringLiteral("X2,Running"));
        QCOMPARE(list->Items().at(0), x2);
        QCOMPARE(f.Row(2)->DeviceKey(), QStringLiteral("X2"));

        // A failed query counts as none online.
        f.Backend.SetRoute("GET", "/Scan/ListAllOnlineDevices", Route { 500, "" });
        f.Page->OnOnlineTick();
        // The list is emptied, and with it row 2 loses its headset, just as if the back end had
        // answered that nothing is online.
        WAIT_FOR(list->rowCount() == 0);
        QVERIFY(f.Row(2)->DeviceKey().isNull());
    }

    // How one answer is merged: blank entries skipped, new keys appended in answer order,
    // gone keys removed, an answer with a key twice taken as nothing at all.
    void onlineAnswerMerge_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("first answer") << QStringList() << QStringList { "X2,Ready", "", "X1,Busy" }
                                      << QStringList { "X2,Ready", "X1,Busy" };
        QTest::newRow("new keys go last") << QStringList { "X1,Ready" } << QStringList { "X3,Ready", "X1,Ready" }
                                          << QStringList { "X1,Ready", "X3,Ready" };
        // The answer is rejected as a whole: neither of its entries is taken over, and X1 stays
        // although the answer does not name it.
        QTest::newRow("key twice") << QStringList { "X1,Ready" } << QStringList { "X2,Ready", "X2,Busy" }
                                   << QStringList { "X1,Ready" };
        // An entry is not dropped for lacking a comma or for beginning with one; both keep their
        // full text.
        QTest::newRow("entry without a comma is its own key") << QStringList() << QStringList { "X5", ",X6" }
                                                              << QStringList { "X5", ",X6" };
        // The old x1 counts as gone and X1 as new, so the list holds one item again, but a
        // different one.
        QTest::newRow("keys in other letter case differ") << QStringList { "x1,Ready" } << QStringList { "X1,Ready" }
                                                          << QStringList { "X1,Ready" };
    }

    void onlineAnswerMerge()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, answer);
        QFETCH(QStringList, texts);
        Models::DeviceStatusListModel list;
        // The first merge brings the list to its state before the answer, and must be accepted.
        QVERIFY(list.Merge(before));
        // Merge() returns false only for an answer it rejects, which among these rows is the one
        // with a key twice.
        const bool twice = QTest::currentDataTag() == QByteArray("key twice");
        QCOMPARE(list.Merge(answer), !twice);
        QStringList shown;
        for (const auto* item : list.Items())
            shown.append(item->Text());
        QCOMPARE(shown, texts);
        // No value stands for a query that failed. It empties the list and counts as accepted, in
        // contrast to an answer with a key twice, which leaves the list alone.
        QCOMPARE(list.Merge(std::nullopt), true);
        QCOMPARE(list.rowCount(), 0);
    }

    void pollRunsOnlyWhileShownAtBindDevice()
    {
        HomeFixture f;
        f.AnswerOnline({ QStringLiteral("X1,Ready") });
        f.Page->OnOnlineTick(); // step 0
        f.Page->SetStepIndex(2);
        // The step is now the right one but the page is hidden; both conditions must hold before a
        // tick asks the back end.
        f.Page->SetIsShown(false);
        f.Page->OnOnlineTick();
        QCOMPARE(f.Backend.Count("GET", "/Scan/ListAllOnlineDevices"), 0);
        f.Page->SetIsShown(true);
        f.Page->OnOnlineTick();
        WAIT_FOR(f.Page->DeviceStatusList()->rowCount() == 1);
        // The same timer the fixture has stopped. Stopping does not change its interval, so the
        // one second between two polls can still be checked.
        auto* timer = f.Page->findChild<QTimer*>(QStringLiteral("OnlinePoll"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 1000);
    }

    void previousKeepsTheRowsUntilTheFirstStep()
    {
        HomeFixture f;
        f.ToBindDevice();
        f.Row(2)->SetDeviceKey(QStringLiteral("X8"));
        // The row pointers themselves, to tell whether the page keeps its row objects or makes new
        // ones.
        const QList<UserEntry*> rows = f.Page->Users();

        f.Page->NavigateToPreviousCommand()->execute();
        QCOMPARE(f.Page->StepIndex(), 1);
        // One step back changes only the step: the same row objects with names, ids and headsets,
        // and the same team.
        QCOMPARE(f.Page->Users(), rows);
        QCOMPARE(f.Row(2)->Name(), QStringLiteral("Ann"));
        QCOMPARE(f.Row(2)->ID(), QStringLiteral("12"));
        QCOMPARE(f.Row(2)->DeviceKey(), QStringLiteral("X8"));
        QCOMPARE(f.Page->TeamID(), QStringLiteral("42"));

        f.Page->SetSelectedImage(f.Page->Images().at(2));
        // 77 is no listed content. It stands for a value that no longer fits the chosen picture
        // and has to be replaced at the first step.
        f.Page->SetContentID(77);
        f.Page->NavigateToPreviousCommand()->execute();
        QCOMPARE(f.Page->StepIndex(), 0);
        // The first step begins with new rows. The old pointers are only compared here and must
        // not be followed any more.
        QVERIFY(f.Page->Users() != rows);
        QCOMPARE(f.Row(1)->Name(), QStringLiteral("Test"));
        QCOMPARE(f.Row(2)->Name(), QString());
        QCOMPARE(f.Row(2)->ID(), QString());
        QCOMPARE(f.Page->TeamID(), QString());
        // The content is taken again from the chosen picture.
        QCOMPARE(f.Page->ContentID(), 8);
        QCOMPARE(f.Page->ContentName(), QStringLiteral("8:Forest"));
    }

    void stepBarGoesBackOnlyToEarlierSteps()
    {
        HomeFixture f;
        // The command's number counts from 1, so it leads to index 1. From index 0 that would be
        // forward, and nothing happens.
        f.Page->NavigateTo2Command()->execute();
        QCOMPARE(f.Page->StepIndex(), 0);
        f.ToBindDevice();
        f.Page->SetStepIndex(3);
        f.Page->NavigateTo2Command()->execute();
        QCOMPARE(f.Page->StepIndex(), 1);
        QCOMPARE(f.Row(2)->Name(), QStringLiteral("Ann"));
        // The step is already shown, so this too does nothing; only a step that lies behind is
        // gone to.
        f.Page->NavigateTo2Command()->execute();
        QCOMPARE(f.Page->StepIndex(), 1);
        f.Page->NavigateTo1Command()->execute();
        QCOMPARE(f.Page->StepIndex(), 0);
        // Returning to the first step through the step bar renews the rows, just as Previous does.
        QCOMPARE(f.Row(2)->Name(), QString());
        // The command stays enabled even at its own step. It decides when it runs, not through
        // canExecute().
        QVERIFY(f.Page->NavigateTo1Command()->canExecute());
    }

    void showingThePageAgainKeepsTheChosenContent()
    {
        HomeFixture f;
        HomePageViewModel& page = *f.Page;
        QCOMPARE(page.Images().size(), 3);
        const Models::ImageItem* first = page.Images().at(0);
        QCOMPARE(first->ContentID(), 3);
        QCOMPARE(first->ContentName(), QStringLiteral("Ocean Trip"));
        // The file name is built of the content's id, its name and its picture, joined by
        // underscores.
        QCOMPARE(first->Path(), QStringLiteral("3_Ocean Trip_ocean.png"));
        // The path of the URL begins with a slash, which mid(1) removes before the provider's
        // function turns the rest back into the file name.
        QCOMPARE(Controls::ContentImageProvider::FileNameOf(first->ImageSource().path().mid(1)), first->Path());
        QCOMPARE(first->ImageSource().host(), QStringLiteral("content"));

        page.SetSelectedImage(page.Images().at(2));
        QCOMPARE(page.ContentID(), 8);
        page.NavigateToNextCommand()->execute();
        page.SetIsShown(false);
        page.SetIsShown(true);
        QCOMPARE(page.Images().size(), 3);
        // The choice is found again by its content id. The item itself is not compared, as the
        // gallery is filled anew when the page is shown.
        QCOMPARE(page.SelectedImage()->ContentID(), 8);
        QCOMPARE(page.ContentID(), 8);
        QCOMPARE(page.StepIndex(), 1);

        // The chosen content left the list: the first is chosen.
        SettingData::Instance().ContentList->pop_back();
        // Changing the settings does not touch the gallery by itself; hiding and showing the page
        // reads the list again.
        page.SetIsShown(false);
        page.SetIsShown(true);
        QCOMPARE(page.Images().size(), 2);
        QCOMPARE(page.SelectedImage(), page.Images().at(0));
        QCOMPARE(page.ContentID(), 3);
        QCOMPARE(page.ContentName(), QStringLiteral("3:Ocean Trip"));

        // A picture whose content is no longer listed leaves the content as it is.
        SettingData::Instance().ContentList->erase(SettingData::Instance().ContentList->begin() + 1);
        // Content 5 has just been taken from the settings, but the page was not shown again, so
        // its picture is still at position 1. Choosing it finds no content, and the id stays at 3.
        page.SetSelectedImage(page.Images().at(1));
        QCOMPARE(page.ContentID(), 3);

        SettingData::Instance().ContentList->clear();
        page.SetIsShown(false);
        page.SetIsShown(true);
        QVERIFY(page.Images().isEmpty());
        // With an empty list there is no first picture to fall back on, so the choice is null, and
        // code that uses it has to allow for that.
        QCOMPARE(page.SelectedImage(), nullptr);
    }

    void pictureIsReadAgainWhenTheThemeChanges()
    {
        Models::ImageItem item;
        // Without a path there is no picture, and the source is an empty URL instead of one that
        // leads nowhere.
        QCOMPARE(item.ImageSource(), QUrl());
        QSignalSpy source(&item, &Models::ImageItem::ImageSourceChanged);
        item.SetPath(QStringLiteral("3_Ocean Trip_ocean.png"));
        const QUrl first = item.ImageSource();
        QVERIFY(!first.isEmpty());
        // Toggled twice, so the theme, which the whole process shares, is the same afterwards as
        // before.
        Styling::Theme::Instance()->Toggle();
        Styling::Theme::Instance()->Toggle();
        // One signal for the new path and one for each of the two toggles.
        QCOMPARE(source.count(), 3);
        // The theme is back where it was, yet the URL differs from the first one. A URL that
        // returned to its old value could be served from an image cache instead of being read
        // again.
        QVERIFY(item.ImageSource() != first);
        // The part of the URL that changes is not part of the file name, so the same file is still
        // found.
        QCOMPARE(Controls::ContentImageProvider::FileNameOf(item.ImageSource().path().mid(1)), item.Path());
        item.SetPath(QString());
        QCOMPARE(item.ImageSource(), QUrl());
    }
};

// Runs the tests with an application object made by Qt, which supplies the event loop that the
// waits and the HTTP client depend on.
QTEST_MAIN(TestHomePageViewModel)
#include "tst_HomePageViewModel.moc"
