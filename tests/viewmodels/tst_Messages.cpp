/*
 * Checks the two ways of talking to the user: notifications and question boxes. A notification
 * passes from the message service, or from the main view model's relay, into a
 * WindowNotificationManager, whose list the tests read back. A question goes through
 * MessageBoxUtil to the host set with SetHost, and the button text that comes back is turned into
 * a MsgResult. The host is shared by the whole process, so each test that sets one clears it
 * again.
 */
#include "Ferolin.Kavendrel/Controls/WindowNotificationManager.h"
#include "Ferolin.Kavendrel/Services/NotificationMessageService.h"
#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"
#include "tests/support/ui/ViewModelFixture.h"

#include <QTest>

#include <stdexcept>

using namespace Ferolin::Kavendrel;
using Services::NotificationType;
using Controls::WindowNotificationManager;
using Services::NotificationMessageService;
using Views::MessageBoxUtil;
using MsgResult = MessageBoxUtil::MsgResult;

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void notificationTypeAndTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<NotificationType>>("type");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<NotificationType>("shownType");
        using T = std::optional<NotificationType>;
        QTest::newRow("title and type") << "DevServer" << T(NotificationType::Success) << "DevServer"
                                        << NotificationType::Success;
        QTest::newRow("type, empty title") << "" << T(NotificationType::Error) << "Error" << NotificationType::Error;
        // A null title is treated like an empty one: the type's name takes its place.
        QTest::newRow("type, no title") << QString() << T(NotificationType::Warning) << "Warning"
                                        << NotificationType::Warning;
        QTest::newRow("information, no title") << "" << T(NotificationType::Information) << "Information"
                                               << NotificationType::Information;
        // A title without a type is shown as Information, and the title itself is kept.
        QTest::newRow("title, no type") << "Device" << T() << "Device" << NotificationType::Information;
        // Neither: the bare text with the host's own defaults, no title at all.
        QTest::newRow("neither") << "" << T() << "" << NotificationType::Information;
    }

    void notificationTypeAndTitle()
    {
        QFETCH(QString, title);
        QFETCH(std::optional<NotificationType>, type);
        QFETCH(QString, shownTitle);
        QFETCH(NotificationType, shownType);

        WindowNotificationManager manager;
        NotificationMessageService service(&manager);
        service.ShowMessage(QStringLiteral("Reset"), title, type);
        QCOMPARE(manager.Count(), 1);
        QCOMPARE(manager.At(0).Message, QStringLiteral("Reset"));
        QCOMPARE(manager.At(0).Title, shownTitle);
        QCOMPARE(manager.At(0).Type, shownType);
        // Notifications from the service expire after five seconds, whatever their type.
        QCOMPARE(manager.At(0).Expiration, std::chrono::milliseconds(5000));
        const QModelIndex row = manager.index(0);
        // The same entry read through the model roles that a view uses, where the type comes out
        // as a plain int.
        QCOMPARE(manager.data(row, WindowNotificationManager::TitleRole).toString(), shownTitle);
        QCOMPARE(manager.data(row, WindowNotificationManager::TypeRole).toInt(), static_cast<int>(shownType));
    }

    void serviceNeedsAManager()
    {
        try {
            NotificationMessageService service(nullptr);
            // Reached only if the constructor accepts null; QFAIL then records the failure and
            // returns.
            QFAIL("no manager was accepted");
        } catch (const std::invalid_argument& e) {
            // The exception text is the name of the rejected parameter.
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("notificationManager"));
        }
    }

    void serviceOutlivingItsWindowDropsMessages()
    {
        auto manager = std::make_unique<WindowNotificationManager>();
        NotificationMessageService service(manager.get());
        manager.reset();
        // The manager is already destroyed here. Nothing is compared afterwards: the test passes
        // if the call returns without touching it.
        service.ShowMessage(QStringLiteral("late"), QStringLiteral("Device"), NotificationType::Information);
    }

    void atMostFiveAtATimeOldestLeaves()
    {
        WindowNotificationManager manager;
        NotificationMessageService service(&manager);
        for (int i = 1; i <= 7; ++i)
            service.ShowMessage(QString::number(i), QStringLiteral("Device"), NotificationType::Information);
        // Of seven messages, 1 and 2 are pushed out and 3 to 7 stay, with the oldest at index 0.
        QCOMPARE(manager.Count(), 5);
        QCOMPARE(manager.At(0).Message, QStringLiteral("3"));
        QCOMPARE(manager.At(4).Message, QStringLiteral("7"));
        manager.Close(0);
        QCOMPARE(manager.At(0).Message, QStringLiteral("4"));
        // An index past the end is ignored, so the count is 5 - 1 = 4 from the first Close alone.
        manager.Close(9);
        QCOMPARE(manager.Count(), 4);
    }

    void mainViewModelDropsMessagesBeforeTheView()
    {
        KavendrelTest::ViewModelFixture fixture;
        // Passing false leaves the view model without a message service, as it is before a window
        // exists.
        auto main = fixture.MakeMain(false);
        QCOMPARE(main->MessageService(), nullptr);
        // The pages hold the main view model's relay from the start.
        const auto relay = main->Messages();
        relay->ShowMessage(QStringLiteral("dropped"), QStringLiteral("Device"));

        WindowNotificationManager manager;
        main->InstallNotifications(&manager);
        QVERIFY(main->MessageService());
        relay->ShowMessage(QStringLiteral("shown"), QStringLiteral("Device"));
        // Only the second message arrives: the earlier one was dropped, not stored for later. The
        // relay fetched before the installation works afterwards too, so its holders needn't ask
        // for a new one.
        QCOMPARE(manager.Count(), 1);
        QCOMPARE(manager.At(0).Message, QStringLiteral("shown"));
    }

    void messageBoxAnswers_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<MsgResult>("result");
        using A = std::optional<QString>;
        QTest::newRow("Yes") << A(QStringLiteral("Yes")) << MsgResult::Yes;
        QTest::newRow("No") << A(QStringLiteral("No")) << MsgResult::No;
        QTest::newRow("Ok") << A(QStringLiteral("Ok")) << MsgResult::OK;
        // Button texts are matched exactly, including letter case; other text gives None, just as
        // closing the box does.
        QTest::newRow("other letter case") << A(QStringLiteral("yes")) << MsgResult::None;
        QTest::newRow("another button") << A(QStringLiteral("Cancel")) << MsgResult::None;
        QTest::newRow("empty text") << A(QStringLiteral("")) << MsgResult::None;
        QTest::newRow("closed without a button") << A() << MsgResult::None;
    }

    void messageBoxAnswers()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(MsgResult, result);

        KavendrelTest::FakeMessageBoxHost box;
        MessageBoxUtil::SetHost(&box);
        // Set before asking, so the question is answered at once and the coroutine finishes within
        // the call below. Otherwise the result would be read too early.
        box.Answers.AutoReply = answer;
        // A value no row expects, so a result that was never written can't pass by chance.
        MsgResult got = MsgResult::CustomButton;
        // A test slot can't use co_await itself, so a small coroutine is started on the spot. It
        // captures locals by reference and must be finished when this statement ends.
        [&]() -> QCoro::Task<> { got = co_await MessageBoxUtil::ShowAsync(QStringLiteral("Quest"), QStringLiteral("Sure?"), false); }();
        // Cleared before the comparisons, which return early on failure and would leave the host
        // pointing at a destroyed local.
        MessageBoxUtil::ClearHost(&box);
        QCOMPARE(got, result);
        QCOMPARE(box.Questions.size(), 1);
        QCOMPARE(box.Questions[0].Title, QStringLiteral("Quest"));
        QCOMPARE(box.Questions[0].Message, QStringLiteral("Sure?"));
    }

    void messageBoxButtons()
    {
        KavendrelTest::FakeMessageBoxHost box;
        MessageBoxUtil::SetHost(&box);
        box.Answers.AutoReply = std::optional<QString>(QStringLiteral("Ok"));
        MsgResult got = MsgResult::None;
        [&]() -> QCoro::Task<> { got = co_await MessageBoxUtil::ShowAsync(QStringLiteral("Quest"), QStringLiteral("Done"), true); }();
        // Asked only to record its buttons, so the automatic Ok and the result don't matter here.
        [&]() -> QCoro::Task<> { co_await MessageBoxUtil::ShowAsync(QStringLiteral("Quest"), QStringLiteral("Sure?"), false); }();
        MessageBoxUtil::ClearHost(&box);
        QCOMPARE(got, MsgResult::OK);
        // The last argument picks the buttons: true offers Ok alone, false offers Yes and No, in
        // that order.
        QCOMPARE(box.Questions[0].Buttons, QStringList { QStringLiteral("Ok") });
        QCOMPARE(box.Questions[1].Buttons, (QStringList { QStringLiteral("Yes"), QStringLiteral("No") }));
    }

    void messageBoxWithoutAWindowAnswersNo()
    {
        // Holds only if the earlier tests cleared their hosts.
        QCOMPARE(MessageBoxUtil::Host(), nullptr);
        MsgResult got = MsgResult::None;
        [&]() -> QCoro::Task<> { got = co_await MessageBoxUtil::ShowAsync(QStringLiteral("Quest"), QStringLiteral("Sure?"), false); }();
        // Without a host the question counts as refused. The result is No, not the None of a
        // closed box, and starting from None makes the difference visible.
        QCOMPARE(got, MsgResult::No);
    }
};

QTEST_MAIN(TestMessages)
#include "tst_Messages.moc"
