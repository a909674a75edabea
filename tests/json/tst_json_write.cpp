/*
 * Checks the exact text that model objects are written as, down to line ends, escapes and digits.
 * The file options give an indented layout with declared names, and the wire options a compact one
 * with camel-case names. Whole objects are compared first, then single kinds of value: text,
 * floats, date-times and time spans. Most tables store the finished text or the bare value beside
 * the expected text. Expected texts for local date-times hold only in the zone that main sets
 * before the run.
 */
#include "JsonTestHelpers.h"

#include "Ferolin.Kavendrel/Json/JsonFormat.h"
#include "Ferolin.Kavendrel/Models/AliveData.h"
#include "Ferolin.Kavendrel/Models/InitConfig.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Models/Team.h"
#include "Ferolin.Message/Http/BindUserRequestMessage.h"
#include "Ferolin.Message/Http/Contents.h"
#include "Ferolin.Message/Http/RegisterDeviceResponseMessage.h"
#include "Ferolin.Message/Http/ScanStopDeviceRequestMessage.h"
#include "Ferolin.Message/Http/TeamStartExperienceRequestMessage.h"
#include "Ferolin.Message/Http/UserDataVo.h"

#include <QtTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace JsonTest;
using namespace Ferolin::Message;
using namespace Ferolin::Message::Http;
using namespace Ferolin::Kavendrel;
using namespace Ferolin::Kavendrel::Models;

namespace {
// The fraction counts ticks of 100 ns, so 5,000,000 is half a second and 1 is the seventh decimal
// place. FromParts fills the value through its last argument.
DateTime at(int y, int mo, int d, int h, int mi, int s, qint64 fraction, DateTimeKind kind)
{
    DateTime dt;
    DateTime::FromParts({y, mo, d, h, mi, s, fraction}, kind, dt);
    return dt;
}
} // namespace

class TestJsonWrite : public QObject {
    Q_OBJECT

private slots:
    // The layout is fixed byte for byte: two spaces for each level, carriage return and line feed
    // on each platform, an empty list on one line, and no line end after the last brace.
    void settingsFileLayout()
    {
        const SettingData fresh;
        QCOMPARE(file(fresh),
            QStringLiteral("{\r\n"
                           "  \"DevFlag\": true,\r\n"
                           "  \"DevServer\": \"http://127.0.0.1:8000\",\r\n"
                           "  \"ZelServer\": \"http://127.0.0.1:5154/zelServer/api\",\r\n"
                           "  \"UserServer\": \"http://127.0.0.1:5153/userServer/api\",\r\n"
                           "  \"ScanServer\": \"http://127.0.0.1:5155/scanServer/api\",\r\n"
                           "  \"ContentList\": []\r\n"
                           "}"));

        SettingData withEntry;
        withEntry.DevFlag = false;
        // Only the text behind the ContentList key is compared, which is why the expected part
        // starts with a colon. A missing Item2 is written as null and not left out, so each entry
        // keeps its three members.
        withEntry.ContentList->push_back({7, "Ocean Trip", "icon.png"});
        withEntry.ContentList->push_back({8, std::nullopt, "b.png"});
        QCOMPARE(file(withEntry).section(QStringLiteral("\"ContentList\""), 1),
            QStringLiteral(": [\r\n"
                           "    {\r\n"
                           "      \"Item1\": 7,\r\n"
                           "      \"Item2\": \"Ocean Trip\",\r\n"
                           "      \"Item3\": \"icon.png\"\r\n"
                           "    },\r\n"
                           "    {\r\n"
                           "      \"Item1\": 8,\r\n"
                           "      \"Item2\": null,\r\n"
                           "      \"Item3\": \"b.png\"\r\n"
                           "    }\r\n"
                           "  ]\r\n"
                           "}"));
    }

    // The file options escape angle brackets just as the wire options do. On the wire only the
    // first 68 characters are compared; that is enough to pass both explicit names and ends in the
    // middle of the escape for the first bracket.
    void initFileLayout()
    {
        QCOMPARE(file(InitConfig()),
            QStringLiteral("{\r\n"
                           "  \"Wifi\": \"Parlo-Wifi\",\r\n"
                           "  \"WifiPass\": \"\",\r\n"
                           "  \"Debug\": false,\r\n"
                           "  \"ZELHttpUrl\": \"\\u003Cnone\\u003E\",\r\n"
                           "  \"QuitFlag\": false,\r\n"
                           "  \"IsAutoDevice\": false,\r\n"
                           "  \"DefaultContentID\": 0,\r\n"
                           "  \"TimeoutServer\": 20000,\r\n"
                           "  \"TimeoutClient\": 3000,\r\n"
                           "  \"IsDownSpace\": false\r\n"
                           "}"));
        // The two explicit names stand under the wire's camel case too.
        QCOMPARE(wire(InitConfig()).left(68),
            QStringLiteral("{\"wifi\":\"Parlo-Wifi\",\"wifiPass\":\"\",\"Debug\":false,\"ZELHttpUrl\":\"\\u003"));
    }

    // Each row serializes its object while the table is built, so the locals may go out of scope
    // afterwards. Members appear in declaration order with inherited ones last, which puts
    // callbackId at the end of the messages.
    void wireBodies_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");

        Team team;
        team.Users->push_back(User{"Ann", "zh-CN", Mobility::Walk, Gender::Gernal});
        // An empty user still takes its place in the list and is written as null.
        team.Users->push_back(std::nullopt);
        QTest::newRow("team: no callbackId")
            << wire(team)
            << R"({"users":[{"name":"Ann","lang":"zh-CN","mobility":0,"gender":2},null],"contentId":1})";

        ScanStopDeviceRequestMessage stop;
        stop.DeviceId = 5;
        stop.IsTurnOff = true;
        QTest::newRow("stop") << wire(stop) << R"({"deviceId":5,"isTurnOff":true,"callbackId":0})";

        BindUserRequestMessage bind;
        // The device record already exists in a new message, so its members can be set straight
        // away.
        bind.Device->DeviceId = 3;
        bind.Device->UserId = 2;
        bind.Device->TeamId = 1;
        bind.Device->OfflineTime = at(2024, 5, 6, 7, 8, 9, 0, DateTimeKind::Unspecified);
        QTest::newRow("bind") << wire(bind)
                              << R"({"device":{"deviceId":3,"deviceStatus":0,"userId":2,"teamId":1,"name":"","brand":"",)"
                                 R"("model":"","runtimeType":0,"offlineTime":"2024-05-06T07:08:09"},"callbackId":0})";

        TeamStartExperienceRequestMessage start;
        ExperienceVo vo;
        // Whole coordinates are written without a decimal point or exponent: -10000 and 0.
        vo.MapOffset = {-10000, 0, -10000};
        start.StartExperienceVos->push_back(vo);
        QTest::newRow("start") << wire(start)
                               << R"({"startExperienceVos":[{"teamId":0,"userId":0,"deviceId":0,"mapIndex":0,)"
                                  R"("mapIndexName":"","contentId":0,"contentName":"","time":0,)"
                                  R"("mapOffset":{"x":-10000,"y":0,"z":-10000},"mapRotation":0,"userName":"",)"
                                  R"("lang":"zh-CN","oldDeviceId":0,"oldUserId":0,"deviceReadyStatus":0,"buttonTag":0,)"
                                  R"("stepIndex":0,"stepOffset":{"x":0,"y":0,"z":0},"stepRotation":0,"gender":0,)"
                                  R"("mobility":0,"height":0}],"callbackId":0})";
        QTest::newRow("start, empty") << wire(TeamStartExperienceRequestMessage())
                                      << R"({"startExperienceVos":[],"callbackId":0})";

        RegisterDeviceResponseMessage registered;
        // Name isn't set here. It is derived from the id when the object is written: 42 becomes
        // X000042, padded to six digits.
        registered.Id = 42;
        registered.Key = "k";
        QTest::newRow("registered: computed name")
            << wire(registered) << R"({"id":42,"key":"k","name":"X000042","result":0,"msg":"","callbackId":0})";

        const QString userStart =
            R"({"teamId":0,"userId":0,"name":"","deviceId":0,"lang":"zh-CN","mobility":0,"gender":2,"height":180,)";
        // Compares only as many characters as the expected beginning has; the members after height
        // aren't covered by this row.
        QTest::newRow("user defaults") << wire(UserDataVo()).left(userStart.size()) << userStart;

        Contents entry;
        // Takes the text after the icon member. The emptied settings record is null as a whole,
        // while the platform record is present and has two null members.
        entry.Settings.reset();
        QTest::newRow("null record, null platforms")
            << wire(entry).section(QStringLiteral(",\"icon\":\"\","), 1)
            << R"("settings":null,"supportPlatfrom":{"android":null,"winUI":null}})";

        // A value without a named member is written as its number, which the reader accepts and
        // keeps in turn.
        QTest::newRow("unknown enumeration value") << wire(static_cast<Gender>(7)) << "7";
        QTest::newRow("missing text") << wire(Text()) << "null";
    }
    void wireBodies()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The writer escapes far more than JSON demands: everything outside ASCII and the characters
    // that matter in HTML. The hexadecimal digits are upper case, which counts because the texts
    // are compared exactly.
    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The quotation mark gets the six-character form, while the backslash below has its short
        // form of two backslashes.
        QTest::newRow("quotation mark") << "a\"b" << R"("a\u0022b")";
        QTest::newRow("non-ASCII letter") << QStringLiteral("\u00e9") << R"("\u00E9")";
        QTest::newRow("CJK") << QStringLiteral("\u4e2d") << R"("\u4E2D")";
        // One character above FFFF becomes two escapes. 1F600 less 10000 is F600; its upper ten
        // bits, 3D, added to D800 give D83D, and its lower ten bits, 200, added to DC00 give DE00.
        QTest::newRow("beyond the basic plane") << QStringLiteral("\U0001F600") << R"("\uD83D\uDE00")";
        QTest::newRow("HTML-sensitive") << "&'+<>`" << R"("\u0026\u0027\u002B\u003C\u003E\u0060")";
        QTest::newRow("DEL") << QStringLiteral("\x7f") << R"("\u007F")";
        QTest::newRow("short escapes") << "\b\t\n\f\r" << R"("\b\t\n\f\r")";
        QTest::newRow("other control") << QStringLiteral("\x01\x1f") << R"("\u0001\u001F")";
        QTest::newRow("backslash") << "C:\\a" << R"("C:\\a")";
        QTest::newRow("plain") << "http://x/y?z=1#~_-.%;" << R"("http://x/y?z=1#~_-.%;")";
    }
    void escaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(wire(Text(text.toStdString())), expected);
    }

    void ill_formedUtf8IsReplaced()
    {
        // FF can't occur in UTF-8 at all, and C3 opens a two-byte sequence that the end of the
        // text cuts off; each becomes one replacement character. The literal is in two pieces
        // because the letter b would otherwise count as a further hexadecimal digit of the escape
        // before it.
        QCOMPARE(wire(Text(std::string("a\xff" "b\xc3"))), QStringLiteral(R"("a\uFFFDb\uFFFD")"));
    }

    // Expected texts are the shortest digits that give the same float back, except that integral
    // values are written out in full.
    void floats_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0.1") << 0.1f << "0.1";
        QTest::newRow("180") << 180.0f << "180";
        QTest::newRow("-10000") << -10000.0f << "-10000";
        // Integral values never take an exponent: their digits in full, however many.
        QTest::newRow("100000") << 100000.0f << "100000";
        QTest::newRow("200000") << 200000.0f << "200000";
        QTest::newRow("-3000000") << -3000000.0f << "-3000000";
        QTest::newRow("2^24") << 16777216.0f << "16777216";
        // Floats of this size lie 8 apart, so 123456789 is stored as 123456792, and the stored
        // value is what gets written.
        QTest::newRow("nearest to 123456789") << 123456789.0f << "123456792";
        QTest::newRow("1e10") << 1e10f << "10000000000";
        QTest::newRow("largest") << std::numeric_limits<float>::max() << "340282346638528859811704183484516925440";
        QTest::newRow("lowest") << std::numeric_limits<float>::lowest() << "-340282346638528859811704183484516925440";
        QTest::newRow("1.5") << 1.5f << "1.5";
        QTest::newRow("zero") << 0.0f << "0";
        // Eight digits are needed here, as fewer would read back as a neighbouring float.
        QTest::newRow("third") << 1.0f / 3.0f << "0.33333334";
        QTest::newRow("fraction above 2^22") << 4194304.5f << "4194304.5";
        // The plain form is kept here because 1e-03 would be no shorter. One more zero makes
        // 0.0001 longer than 1e-04, and the exponent is used.
        QTest::newRow("0.001") << 0.001f << "0.001";
        // Values below one keep their shortest form, which may be an exponent.
        QTest::newRow("0.0001") << 0.0001f << "1e-04";
        QTest::newRow("smallest normal") << std::numeric_limits<float>::min() << "1.1754944e-38";
        QTest::newRow("smallest subnormal") << std::numeric_limits<float>::denorm_min() << "1e-45";
    }
    void floats()
    {
        QFETCH(float, value);
        QFETCH(QString, expected);
        QCOMPARE(wire(value), expected);
    }

    // Every finite float but zero (whose sign the reader does not keep) reads back as
    // itself: each power of two with its neighbours.
    void floatsReadBackUnchanged()
    {
        // Runs from the smallest subnormal, 2 to the power -149, to the highest power of two a
        // float can hold, so digits are tested where the spacing of floats changes.
        for (int exponent = -149; exponent <= 127; ++exponent) {
            const float power = std::ldexp(1.0f, exponent);
            for (const float base : {power, std::nextafter(power, 0.0f), std::nextafter(power, INFINITY), power * 1.1f}) {
                // At exponent -149 the neighbour towards zero is zero itself, which is left out.
                if (!std::isfinite(base) || base == 0)
                    continue;
                for (const float value : {base, -base}) {
                    ExperienceVo vo;
                    vo.Height = value;
                    const QString text = wire(vo);
                    const auto back = Ctx::Deserialize<ExperienceVo>(text.toStdString(), Ctx::WireOptions());
                    // The bits are compared because the test asks for the identical float, not one
                    // that is merely close. On failure the message shows the text written from the
                    // height onwards.
                    QVERIFY2(back && std::bit_cast<std::uint32_t>(back->Height) == std::bit_cast<std::uint32_t>(value),
                        qPrintable(text.section(QStringLiteral("\"height\":"), 1).section(QLatin1Char(','), 0, 0)));
                }
            }
        }
    }

    // JSON has no notation for NaN or infinity, so the whole write fails, also when the value sits
    // inside a nested vector. The two checks cover both option sets.
    void nonFiniteFloatFailsTheWrite()
    {
        ExperienceVo vo;
        vo.MapOffset.Y = std::numeric_limits<float>::quiet_NaN();
        QVERIFY_THROWS_EXCEPTION(JsonException, wire(vo));
        // The vector must be finite again, or the second check would pass because of the NaN and
        // say nothing about the height.
        vo.MapOffset.Y = 0;
        vo.Height = std::numeric_limits<float>::infinity();
        QVERIFY_THROWS_EXCEPTION(JsonException, file(vo));
    }

    // The kind decides the ending: nothing for unspecified, Z for UTC, the zone's offset for
    // local. Trailing zeros of the fraction are dropped, so half a second is .5, and a whole
    // second has no fraction.
    void dateTimes_data()
    {
        QTest::addColumn<DateTime>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unspecified, whole second")
            << at(2024, 5, 6, 7, 8, 9, 0, DateTimeKind::Unspecified) << "\"2024-05-06T07:08:09\"";
        QTest::newRow("UTC") << at(2024, 5, 6, 7, 8, 9, 0, DateTimeKind::Utc) << "\"2024-05-06T07:08:09Z\"";
        QTest::newRow("local") << at(2024, 5, 6, 7, 8, 9, 0, DateTimeKind::Local) << "\"2024-05-06T07:08:09+02:00\"";
        QTest::newRow("half second") << at(2024, 5, 6, 7, 8, 9, 5'000'000, DateTimeKind::Unspecified)
                                     << "\"2024-05-06T07:08:09.5\"";
        QTest::newRow("one tick") << at(2024, 5, 6, 7, 8, 9, 1, DateTimeKind::Utc) << "\"2024-05-06T07:08:09.0000001Z\"";
        QTest::newRow("zero") << DateTime() << "\"0001-01-01T00:00:00\"";
    }
    void dateTimes()
    {
        QFETCH(DateTime, value);
        QFETCH(QString, expected);
        QCOMPARE(wire(value), expected);
    }

    // Unlike a date-time, a span writes all seven fraction digits once there is a fraction:
    // 15,000,000 ticks become 00:00:01.5000000. Days appear only when there are some.
    void timeSpans_data()
    {
        QTest::addColumn<qint64>("ticks");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "\"00:00:00\"";
        QTest::newRow("one day two hours") << qint64(TimeSpan::TicksPerDay + 2 * TimeSpan::TicksPerHour) << "\"1.02:00:00\"";
        QTest::newRow("one and a half seconds") << qint64(15 * TimeSpan::TicksPerSecond / 10) << "\"00:00:01.5000000\"";
        QTest::newRow("negative") << qint64(-(15 * TimeSpan::TicksPerSecond / 10)) << "\"-00:00:01.5000000\"";
        // The magnitude of this value doesn't fit in a signed 64-bit integer, so a writer that
        // merely negated the ticks would overflow here.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "\"-10675199.02:48:05.4775808\"";
    }
    void timeSpans()
    {
        QFETCH(qint64, ticks);
        QFETCH(QString, expected);
        QCOMPARE(wire(TimeSpan{ticks}), expected);
    }

    // Only the capitals at the start change. A leading run is lowered up to the capital that
    // begins the next word, recognised by the small letter after it: in ZELHttpUrl the letters Z,
    // E and L change and H stays. ID is lowered completely, while the ID at the end of
    // DefaultContentID is untouched.
    void camelCase_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ID") << "ID" << "id";
        QTest::newRow("WinUI") << "WinUI" << "winUI";
        QTest::newRow("CallbackId") << "CallbackId" << "callbackId";
        QTest::newRow("MapOffset") << "MapOffset" << "mapOffset";
        QTest::newRow("Sn") << "Sn" << "sn";
        QTest::newRow("X") << "X" << "x";
        QTest::newRow("time") << "time" << "time";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("ZELHttpUrl") << "ZELHttpUrl" << "zelHttpUrl";
        QTest::newRow("DefaultContentID") << "DefaultContentID" << "defaultContentID";
    }
    void camelCase()
    {
        QFETCH(QString, declared);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(JsonFormat::ToCamelCase(declared.toStdString())), expected);
    }

    // An explicit name overrides the declared one under both option sets: AliveData declares Time,
    // yet the file, which otherwise keeps declared names, has time as well.
    void wireKeepsExplicitNames()
    {
        // "ZELHttpUrl" would become "zelHttpUrl" by the rule; its explicit name wins.
        QVERIFY(wire(InitConfig()).contains(QStringLiteral("\"ZELHttpUrl\":")));
        QCOMPARE(wire(AliveData{"t"}), QStringLiteral(R"({"time":"t"})"));
        QCOMPARE(file(AliveData{"t"}), QStringLiteral("{\r\n  \"time\": \"t\"\r\n}"));
    }
};

// Creates the object for main, which runs it first and then deletes it.
QObject* makeJsonWriteTest() { return new TestJsonWrite; }
#include "tst_json_write.moc"
