/*
 * Takes the Stop page through polling the online headsets, choosing one, confirming and sending
 * the stop request. An entry is one text such as "X12,Ready": the number after the first character
 * of the key goes into the request, and the second field can block the command. A fake call
 * answers at once when AutoReply is set, and otherwise stays open until the test resolves or fails
 * it, so state can change while a question or request is pending. Ticks are called by hand, and a
 * tick sends a query only while the page is shown.
 */
#include "Ferolin.Kavendrel/Models/PageData.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/ViewModels/StopPageViewModel.h"
#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"
#include "tests/support/ui/ViewModelFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Ferolin::Kavendrel;
using Services::NotificationType;
using ViewModels::MainViewModel;
using ViewModels::StopPageViewModel;

// The Stop page inside a main view model, shown or not.
struct StopFixture : KavendrelTest::ViewModelFixture {
    std::unique_ptr<MainViewModel> Main = MakeMain();
    // Place 1 in the page list; if the order changes, the cast yields null and the index has to
    // follow.
    StopPageViewModel* Stop = qobject_cast<StopPageViewModel*>(Main->ProductData()->Pages().at(1));

    // Goes through the main view model's navigation, which decides here whether the page counts as
    // shown.
    void Show() { Main->NavigateViewToItemInfo(Stop); }
    // One poll answered with the given list (nothing: the query failed).
    void Poll(const std::optional<QStringList>& entries)
    {
        // A hidden page sends no query, so Show has to come before Poll or the count below does
        // not rise. A failed check in here leaves only this helper, not the calling case.
        const int before = Http->Online.Count();
        Stop->OnOnlineTick();
        QCOMPARE(Http->Online.Count(), before + 1);
        Http->Online.Last().Resolve(entries);
        // A failed query must empty the list just as an empty answer does. The wait ends at once
        // if the list already matches, so the entries given should differ from those shown before.
        QTRY_COMPARE(Stop->DeviceStatusList(), entries.value_or(QStringList()));
    }
};

class TestStopPageViewModel : public QObject {
    Q_OBJECT

private slots:
    // The command is blocked when nothing is chosen or when the second field is exactly
    // "Initializing". Anything else, even an empty or missing status, leaves it enabled.
    void stopIsEnabled_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing chosen") << "" << false;
        QTest::newRow("ready") << "X12,Ready" << true;
        QTest::newRow("running") << "X12,Running" << true;
        QTest::newRow("initializing") << "X12,Initializing" << false;
        QTest::newRow("initializing, more fields") << "X12,Initializing,5" << false;
        // Only the second field counts: here it is "Ready", and the third is not looked at.
        QTest::newRow("initializing later") << "X12,Ready,Initializing" << true;
        QTest::newRow("other letter case") << "X12,initializing" << true;
        QTest::newRow("empty status") << "X12," << true;
        QTest::newRow("no comma") << "X12" << true;
        // Without a comma the whole text is the key, so there is no status that could block.
        QTest::newRow("no comma, looks like the status") << "Initializing" << true;
    }

    void stopIsEnabled()
    {
        QFETCH(QString, entry);
        QFETCH(bool, enabled);

        StopFixture f;
        Utils::Command* stop = f.Stop->StopCommand();
        QCOMPARE(f.Stop->StopCommand(), stop);
        QCOMPARE(stop->canExecute(), false);
        QSignalSpy changed(stop, &Utils::Command::canExecuteChanged);
        f.Stop->SetDeviceID(entry);
        QCOMPARE(stop->canExecute(), enabled);
        // The signal tells of a changed result, not of each new choice: a blocked entry leaves the
        // command at false and stays silent.
        QCOMPARE(changed.count(), enabled ? 1 : 0);
    }

    // The key is the part before the comma. Its first character is dropped and the rest read as a
    // decimal number: "X007,Ready" gives "X007", then "007", then 7.
    void deviceIdOfAnEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<std::optional<int>>("id");
        QTest::newRow("key and status") << "X12,Ready" << std::optional<int>(12);
        QTest::newRow("leading zeros") << "X007,Ready" << std::optional<int>(7);
        QTest::newRow("no comma") << "X12" << std::optional<int>(12);
        // Blanks around the number are accepted: " 12 " is left after the first character and
        // gives 12.
        QTest::newRow("blanks around") << "X 12 ,Ready" << std::optional<int>(12);
        QTest::newRow("sign") << "X-3,Ready" << std::optional<int>(-3);
        QTest::newRow("plus sign") << "X+3,Ready" << std::optional<int>(3);
        QTest::newRow("largest") << "X2147483647,Ready" << std::optional<int>(2147483647);
        // One above the largest int gives no number instead of wrapping round to a negative one.
        QTest::newRow("too large") << "X2147483648,Ready" << std::optional<int>();
        QTest::newRow("letters") << "Xab,Ready" << std::optional<int>();
        // Nothing is left after the first character, and an empty text is no number.
        QTest::newRow("key of one letter") << "X,Ready" << std::optional<int>();
        QTest::newRow("empty key") << ",Ready" << std::optional<int>();
        QTest::newRow("nothing") << "" << std::optional<int>();
    }

    void deviceIdOfAnEntry()
    {
        QFETCH(QString, entry);
        QFETCH(std::optional<int>, id);
        QCOMPARE(StopPageViewModel::DeviceIdOf(entry), id);
    }

    void confirmedStopSendsTheRequest_data()
    {
        QTest::addColumn<bool>("shut");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("stop, server agrees") << false << true << "Stop:True";
        // The flag goes out as the second half of the request; the notice is the same as for a
        // plain stop.
        QTest::newRow("stop and shut down") << true << true << "Stop:True";
        QTest::newRow("server refuses") << false << false << "Stop:False";
    }

    void confirmedStopSendsTheRequest()
    {
        QFETCH(bool, shut);
        QFETCH(bool, answer);
        QFETCH(QString, notice);

        StopFixture f;
        f.Show();
        f.Poll(QStringList { QStringLiteral("X12,Ready"), QStringLiteral("X13,Running") });
        f.Stop->SetDeviceID(QStringLiteral("X12,Ready"));
        f.Stop->SetShutFlag(shut);
        // With both replies automatic the whole chain runs inside execute, so the checks below
        // need no waiting.
        f.Box->Answers.AutoReply = std::optional<QString>(QStringLiteral("Yes"));
        f.Http->Stop.AutoReply = answer;

        f.Stop->StopCommand()->execute();
        QCOMPARE(f.Box->Questions.size(), 1);
        QCOMPARE(f.Box->Questions[0].Title, QStringLiteral("Quest"));
        // The question shows the entire entry, while the request below carries only the number 12.
        QCOMPARE(f.Box->Questions[0].Message, QStringLiteral("Stop Device X12,Ready"));
        QCOMPARE(f.Box->Questions[0].Buttons, (QStringList { QStringLiteral("Yes"), QStringLiteral("No") }));
        QCOMPARE(f.Http->StopRequests, (QList<std::pair<int, bool>> { { 12, shut } }));
        QCOMPARE(f.Messages->Messages.size(), 1);
        QCOMPARE(f.Messages->Messages[0].Text, notice);
        QCOMPARE(f.Messages->Messages[0].Title, QStringLiteral("Device"));
        // A refusal is shown as Information too; only the text tells the two apart.
        QCOMPARE(f.Messages->Messages[0].Type, std::optional<NotificationType>(NotificationType::Information));
    }

    void anyOtherAnswerSendsNothing_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("No") << std::optional<QString>(QStringLiteral("No"));
        QTest::newRow("closed without a button") << std::optional<QString>();
        // Only the exact answer "Yes" confirms, not any button that sounds like consent.
        QTest::newRow("Ok") << std::optional<QString>(QStringLiteral("Ok"));
    }

    void anyOtherAnswerSendsNothing()
    {
        QFETCH(std::optional<QString>, answer);

        StopFixture f;
        // The choice is set without showing the page or polling, which the command does not
        // require.
        f.Stop->SetDeviceID(QStringLiteral("X12,Ready"));
        f.Box->Answers.AutoReply = answer;
        f.Stop->StopCommand()->execute();
        QCOMPARE(f.Box->Questions.size(), 1);
        QCOMPARE(f.Http->StopRequests.size(), 0);
        QCOMPARE(f.Messages->Messages.size(), 0);
    }

    // A page made without a message box, as before the window exists, and the window's
    // message box while no window has installed its host: both decline.
    void withoutAWindowTheQuestionIsDeclined()
    {
        KavendrelTest::ViewModelFixture f;
        StopPageViewModel alone(f.Http, f.Messages, nullptr);
        alone.SetDeviceID(QStringLiteral("X12,Ready"));
        alone.StopCommand()->execute();
        StopPageViewModel windowed(f.Http, f.Messages, Views::MessageBoxUtil::WindowHost());
        windowed.SetDeviceID(QStringLiteral("X12,Ready"));
        windowed.StopCommand()->execute();
        // Both pages share these fakes, so one check covers the two of them.
        QCOMPARE(f.Http->StopRequests.size(), 0);
        QCOMPARE(f.Messages->Messages.size(), 0);
    }

    void keyThatIsNoNumberSendsNothing()
    {
        StopFixture f;
        f.Stop->SetDeviceID(QStringLiteral("Xab,Ready"));
        f.Box->Answers.AutoReply = std::optional<QString>(QStringLiteral("Yes"));
        f.Stop->StopCommand()->execute();
        // The question still appears, because the command's rule looks at the status and not at
        // the key. The request is dropped since "ab" gives no number.
        QCOMPARE(f.Box->Questions.size(), 1);
        QCOMPARE(f.Http->StopRequests.size(), 0);
        QCOMPARE(f.Messages->Messages.size(), 0);
    }

    void failedRequestEndsWithoutANotice()
    {
        StopFixture f;
        f.Stop->SetDeviceID(QStringLiteral("X12,Ready"));
        f.Box->Answers.AutoReply = std::optional<QString>(QStringLiteral("Yes"));
        f.Stop->StopCommand()->execute();
        QCOMPARE(f.Http->StopRequests.size(), 1);
        QStringList lines;
        // The sink holds a reference to the local list, so it has to be taken out again before the
        // case ends.
        Utils::Console::SetSink([&lines](const QString& line) { lines.append(line); });
        f.Http->Stop.Last().Fail(QStringLiteral("timed out"));
        // The failure goes to the console only. It arrives through the event loop, hence the wait.
        QTRY_COMPARE(lines, QStringList { QStringLiteral("Stop failed: timed out") });
        Utils::Console::SetSink({});
        QCOMPARE(f.Messages->Messages.size(), 0);

        // The program goes on: the next stop works.
        f.Http->Stop.AutoReply = true;
        f.Stop->StopCommand()->execute();
        QCOMPARE(f.Messages->Messages.size(), 1);
    }

    void theConfirmedHeadsetIsStoppedEvenIfAPollDropsIt()
    {
        StopFixture f;
        f.Show();
        f.Poll(QStringList { QStringLiteral("X12,Ready"), QStringLiteral("X13,Ready") });
        f.Stop->SetDeviceID(QStringLiteral("X12,Ready"));

        f.Stop->StopCommand()->execute();
        QCOMPARE(f.Box->Questions.size(), 1);
        // While the question is open the headset changes its status; the choice goes.
        f.Poll(QStringList { QStringLiteral("X13,Ready"), QStringLiteral("X12,Running") });
        // The choice is matched by its whole text, and "X12,Ready" is no longer listed, only
        // "X12,Running".
        QCOMPARE(f.Stop->DeviceID(), QString());
        f.Http->Stop.AutoReply = true;
        f.Box->Answers.Last().Resolve(QStringLiteral("Yes"));
        QTRY_COMPARE(f.Http->StopRequests.size(), 1);
        // The request names the headset the user was asked about. Reading DeviceID after the
        // answer would find it empty and send nothing.
        QCOMPARE(f.Http->StopRequests[0].first, 12);
    }

    // A page made alone with its fakes learns whether it is shown from IsShown.
    void pageAlonePollsOnlyWhileShown()
    {
        KavendrelTest::ViewModelFixture f;
        StopPageViewModel page(f.Http, f.Messages, f.Box);
        QSignalSpy shown(&page, &Models::PageInfo::IsShownChanged);
        // A page starts out as not shown, so this tick must not send a query.
        page.OnOnlineTick();
        QCOMPARE(f.Http->Online.Count(), 0);
        page.SetIsShown(true);
        QCOMPARE(shown.count(), 1);
        f.Http->Online.AutoReply = std::optional<QStringList>(QStringList { QStringLiteral("X1,Ready") });
        page.OnOnlineTick();
        QCOMPARE(f.Http->Online.Count(), 1);
        QCOMPARE(page.DeviceStatusList(), QStringList { QStringLiteral("X1,Ready") });
        page.SetIsShown(false);
        page.OnOnlineTick();
        QCOMPARE(f.Http->Online.Count(), 1);
    }

    void pollsOnlyWhileShown()
    {
        StopFixture f;
        f.Stop->OnOnlineTick();
        QCOMPARE(f.Http->Online.Count(), 0);
        f.Show();
        f.Stop->OnOnlineTick();
        QCOMPARE(f.Http->Online.Count(), 1);
        // Going to another page hides this one, and the next tick adds no query.
        f.Main->NavigateViewToItemInfo(f.Main->ProductData()->Pages().at(2));
        f.Stop->OnOnlineTick();
        QCOMPARE(f.Http->Online.Count(), 1);

        // The timer is looked up by its object name among the page's children. Its interval of
        // 1000 ms is checked directly, so the case need not wait for real ticks.
        auto* timer = f.Stop->findChild<QTimer*>(QStringLiteral("OnlinePoll"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 1000);
    }

    void choiceFollowsTheOnlineList_data()
    {
        QTest::addColumn<std::optional<QStringList>>("next");
        QTest::addColumn<QString>("chosen");
        const QString ready = QStringLiteral("X12,Ready");
        // The chosen entry moves from the first place to the second and stays chosen: the choice
        // follows the text, not the position.
        QTest::newRow("still listed") << std::optional<QStringList>({ QStringLiteral("X13,Ready"), ready }) << ready;
        // The list is as long as before, so comparing lengths or keeping the index would wrongly
        // leave a choice standing.
        QTest::newRow("same length, another headset in its place")
            << std::optional<QStringList>({ QStringLiteral("X14,Ready"), QStringLiteral("X13,Ready") }) << "";
        QTest::newRow("status changed") << std::optional<QStringList>(QStringList { QStringLiteral("X12,Running") }) << "";
        QTest::newRow("offline") << std::optional<QStringList>(QStringList()) << "";
        // No answer counts as nobody online, so the choice goes here as well.
        QTest::newRow("query failed") << std::optional<QStringList>() << "";
    }

    void choiceFollowsTheOnlineList()
    {
        QFETCH(std::optional<QStringList>, next);
        QFETCH(QString, chosen);

        StopFixture f;
        f.Show();
        f.Poll(QStringList { QStringLiteral("X12,Ready"), QStringLiteral("X13,Ready") });
        f.Stop->SetDeviceID(QStringLiteral("X12,Ready"));
        QVERIFY(f.Stop->StopCommand()->canExecute());
        f.Poll(next);
        QCOMPARE(f.Stop->DeviceID(), chosen);
        QCOMPARE(f.Stop->StopCommand()->canExecute(), !chosen.isEmpty());
    }

    void lastListToArriveDecides()
    {
        StopFixture f;
        f.Show();
        f.Stop->OnOnlineTick();
        f.Stop->OnOnlineTick();
        QCOMPARE(f.Http->Online.Count(), 2);
        // The later query is answered first. The page does not match answers to the order of its
        // queries, so the older one, arriving last, replaces X2 with X1.
        f.Http->Online.At(1).Resolve(QStringList { QStringLiteral("X2,Ready") });
        QTRY_COMPARE(f.Stop->DeviceStatusList(), QStringList { QStringLiteral("X2,Ready") });
        f.Http->Online.At(0).Resolve(QStringList { QStringLiteral("X1,Ready") });
        QTRY_COMPARE(f.Stop->DeviceStatusList(), QStringList { QStringLiteral("X1,Ready") });
    }
};

// Unlike the guiless variant, this makes a GUI application when the test is linked with the GUI
// modules.
QTEST_MAIN(TestStopPageViewModel)
#include "tst_StopPageViewModel.moc"
