/*
 * Checks how messages look when freshly constructed, how a registered name is formed from an id,
 * and how a DateTime converts between calendar parts and a tick count. Qt Test pairs a test with
 * the function of the same name ending in _data and runs it once for each row of that table.
 * QFETCH reads a column by the name and type given to addColumn, so both must match. The tests
 * share no state and can run alone.
 */
#include "Ferolin.Message/DateTime.h"
#include "Ferolin.Message/Http/BindUserRequestMessage.h"
#include "Ferolin.Message/Http/GetTeamResponseMessage.h"
#include "Ferolin.Message/Http/RegisterDeviceResponseMessage.h"

#include <QtTest>

#include <climits>
#include <thread>

using namespace Ferolin::Message;
using namespace Ferolin::Message::Http;

class TestMessage : public QObject {
    Q_OBJECT

private slots:
    void registeredNameFollowsId_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        // Zeros fill the number up to six digits and a minus sign is not counted among them: 42
        // gives X000042, -42 gives X-000042. Longer numbers are kept whole.
        QTest::newRow("fresh") << 0 << "X000000";
        QTest::newRow("two digits") << 42 << "X000042";
        QTest::newRow("seven digits") << 1234567 << "X1234567";
        QTest::newRow("negative") << -42 << "X-000042";
        QTest::newRow("largest") << INT_MAX << "X2147483647";
        // INT_MIN has no positive counterpart in an int, so negating the id to get its digits
        // would overflow here.
        QTest::newRow("smallest") << INT_MIN << "X-2147483648";
    }
    void registeredNameFollowsId()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        RegisterDeviceResponseMessage m;
        m.Id = id;
        QCOMPARE(QString::fromStdString(m.Name()), name);
    }

    void constructorsBuildNestedDefaults()
    {
        const GetTeamResponseMessage team;
        QVERIFY(team.TeamDataVo.has_value());
        QCOMPARE(team.TeamDataVo->TeamId, 0);
        QVERIFY(team.TeamDataVo->UserIds && team.TeamDataVo->UserIds->empty());
        QVERIFY(team.TeamDataVo->UserDataVos && team.TeamDataVo->UserDataVos->empty());
        QCOMPARE(team.Msg, Text(""));

        // The device's offline time is the construction time, so two requests differ.
        const BindUserRequestMessage first;
        // Without the pause both constructions could read the same clock value, and the strict
        // comparison below would fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const BindUserRequestMessage second;
        QVERIFY(first.Device && second.Device);
        QCOMPARE(first.Device->OfflineTime.Kind, DateTimeKind::Local);
        QVERIFY(first.Device->OfflineTime.Ticks < second.Device->OfflineTime.Ticks);
    }

    void dateTimePartsRoundTrip_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<qint64>("ticks");
        QTest::newRow("first day") << 1 << 1 << 1 << qint64(0);
        // A tick is 100 ns, counted from the first day of year 1: 719162 days before 1970 times
        // 864000000000 ticks a day.
        QTest::newRow("unix epoch") << 1970 << 1 << 1 << qint64(621355968000000000);
        QTest::newRow("leap day") << 2024 << 2 << 29 << qint64(638447616000000000);
        QTest::newRow("last day") << 9999 << 12 << 31 << qint64(3155378112000000000);
    }
    void dateTimePartsRoundTrip()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(qint64, ticks);
        DateTime dt;
        QVERIFY(DateTime::FromParts({year, month, day, 0, 0, 0, 0}, DateTimeKind::Unspecified, dt));
        QCOMPARE(dt.Ticks, ticks);
        const auto p = dt.ToParts();
        QCOMPARE(p.year, year);
        QCOMPARE(p.month, month);
        QCOMPARE(p.day, day);
    }

    void invalidDatesAreRefused_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("hour");
        QTest::newRow("year 0") << 0 << 1 << 1 << 0;
        QTest::newRow("year 10000") << 10000 << 1 << 1 << 0;
        QTest::newRow("month 13") << 2024 << 13 << 1 << 0;
        QTest::newRow("no leap day") << 2023 << 2 << 29 << 0;
        // 1900 divides by 4 and by 100 but not by 400, so its February has 28 days.
        QTest::newRow("no leap century") << 1900 << 2 << 29 << 0;
        QTest::newRow("April 31") << 2024 << 4 << 31 << 0;
        QTest::newRow("hour 24") << 2024 << 1 << 1 << 24;
    }
    void invalidDatesAreRefused()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, hour);
        DateTime dt;
        QVERIFY(!DateTime::FromParts({year, month, day, hour, 0, 0, 0}, DateTimeKind::Unspecified, dt));
    }
};

QTEST_GUILESS_MAIN(TestMessage)
#include "tst_message.moc"
