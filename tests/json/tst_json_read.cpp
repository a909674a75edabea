/*
 * Checks how JSON text becomes model objects, and which text is refused. Small templates read a
 * literal with either the registry's defaults, where names are as declared, or the wire options,
 * where they are camel case. Table-driven tests take their rows from the slot of the same name
 * ending in _data, and the other tests hold their input inline. Inputs often carry a value that
 * differs from the constructor's, so a member that was silently skipped shows up as a wrong
 * result. The local date-time rows need the zone that main sets before it runs the tests.
 */
#include "JsonTestHelpers.h"

#include "Ferolin.Kavendrel/Models/AliveData.h"
#include "Ferolin.Kavendrel/Models/InitConfig.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Models/Team.h"
#include "Ferolin.Message/Http/ContentData.h"
#include "Ferolin.Message/Http/ExperienceVo.h"
#include "Ferolin.Message/Http/GetTeamResponseMessage.h"
#include "Ferolin.Message/Http/RegisterDeviceResponseMessage.h"
#include "Ferolin.Message/Models/UserDataModel.h"

#include <QtTest>

#include <functional>

using namespace JsonTest;
using namespace Ferolin::Message;
using namespace Ferolin::Message::Http;
using namespace Ferolin::Message::Models;
using namespace Ferolin::Kavendrel;
using namespace Ferolin::Kavendrel::Models;

using Attempt = std::function<void()>;
// QFETCH and addColumn carry values through Qt's meta-type system, so the function type has to be
// declared before it can be a table column.
Q_DECLARE_METATYPE(Attempt)

namespace {
// Returns an empty optional when the whole text is the JSON null, and lets a JsonException pass to
// the caller when the text can't be read. The converted bytes sit in a named string so that they
// outlive the call that reads them.
template <class T> std::optional<T> readPlain(const QString& json)
{
    const std::string text = json.toStdString();
    return Ctx::Deserialize<T>(text, Ctx::RegistryDefaults());
}
// The same read under the wire options, so keys in the text must be camel case except where a
// member has an explicit name.
template <class T> std::optional<T> readWire(const QString& json)
{
    const std::string text = json.toStdString();
    return Ctx::Deserialize<T>(text, Ctx::WireOptions());
}
// Packs a read for later: the rows are built in the data slot, but the exception must arise inside
// the check that expects it. The text is captured by value because the argument is gone by then.
// The result is dropped, as only the throw matters.
template <class T> Attempt plainAttempt(const QString& json)
{
    return [json] { readPlain<T>(json); };
}

// The bytes of a literal, NUL bytes included.
template <std::size_t N> QByteArray raw(const char (&text)[N]) { return QByteArray(text, N - 1); }

// Builds an object that is itself the first level and holds depth - 1 nested arrays under a name
// SettingData doesn't know. With depth 3 the text is {"Skipped":[[]],"DevFlag":false}. DevFlag
// comes last and differs from its default of true, so reading it proves that the reader found its
// place again after the skipped part.
QString nested(int depth)
{
    return QStringLiteral("{\"Skipped\":") + QString(depth - 1, QLatin1Char('[')) + QString(depth - 1, QLatin1Char(']'))
        + QStringLiteral(",\"DevFlag\":false}");
}

} // namespace

class TestJsonRead : public QObject {
    Q_OBJECT

private slots:
    // Each of these fails as a whole: a JsonException, and no value.
    void malformedOrMismatchedInputFails_data()
    {
        QTest::addColumn<Attempt>("attempt");
        QTest::newRow("comment") << plainAttempt<SettingData>(QStringLiteral("{\"DevFlag\":true /") + QStringLiteral("* on *") + QStringLiteral("/}"));
        QTest::newRow("line comment") << plainAttempt<SettingData>("{\"DevFlag\":true // on\n}");
        QTest::newRow("trailing comma in object") << plainAttempt<SettingData>(R"({"DevFlag":true,})");
        QTest::newRow("trailing comma in list") << plainAttempt<SettingData>(R"({"ContentList":[{"Item1":1},]})");
        QTest::newRow("second value") << plainAttempt<SettingData>("{} {}");
        QTest::newRow("nothing") << plainAttempt<SettingData>("");
        QTest::newRow("truncated") << plainAttempt<SettingData>(R"({"DevFlag":tr)");
        // One object and 64 arrays. The depth limit counts even inside a member that is only
        // skipped; sixtyFourLevelsAreRead holds the other side of the limit.
        QTest::newRow("65 levels, skipped member") << plainAttempt<SettingData>(nested(65));
        // From here to the list of integers, null meets types that have no empty state. Members
        // that can be empty accept it, as nullStoresNoValue shows.
        QTest::newRow("null in boolean") << plainAttempt<SettingData>(R"({"DevFlag":null})");
        QTest::newRow("null in integer") << plainAttempt<InitConfig>(R"({"TimeoutServer":null})");
        QTest::newRow("null in float") << plainAttempt<ExperienceVo>(R"({"Height":null})");
        QTest::newRow("null in enumeration") << plainAttempt<User>(R"({"Mobility":null})");
        QTest::newRow("null in date-time") << plainAttempt<UserDataModel>(R"({"StartTime":null})");
        QTest::newRow("null in time span") << plainAttempt<Android>(R"({"Duration":null})");
        QTest::newRow("null in vector") << plainAttempt<ExperienceVo>(R"({"MapOffset":null})");
        QTest::newRow("null triple") << plainAttempt<SettingData>(R"({"ContentList":[null]})");
        QTest::newRow("null in list of integers") << plainAttempt<TeamDataVo>(R"({"UserIds":[1,null]})");
        QTest::newRow("quoted number") << plainAttempt<InitConfig>(R"({"TimeoutServer":"5"})");
        QTest::newRow("quoted float") << plainAttempt<ExperienceVo>(R"({"Height":"1.5"})");
        QTest::newRow("enumeration name") << plainAttempt<User>(R"({"Mobility":"Walk"})");
        // One more than the largest 32-bit signed integer, 2147483647; the next row is one less
        // than the smallest, -2147483648.
        QTest::newRow("integer too large") << plainAttempt<InitConfig>(R"({"TimeoutServer":2147483648})");
        QTest::newRow("integer too small") << plainAttempt<InitConfig>(R"({"TimeoutServer":-2147483649})");
        // The form of the number decides, not its value: 1.0 and 1e3 are whole, yet a fraction or
        // an exponent is refused for an integer.
        QTest::newRow("fraction in integer") << plainAttempt<InitConfig>(R"({"TimeoutServer":1.0})");
        QTest::newRow("exponent in integer") << plainAttempt<InitConfig>(R"({"TimeoutServer":1e3})");
        // Beyond the largest float, about 3.4e38. Too small a number is no error:
        // valuesOfEveryKind reads 1e-50 as zero.
        QTest::newRow("float too large") << plainAttempt<ExperienceVo>(R"({"Height":1e39})");
        // This is 2 to the power 32, which would turn into 0 if it were cut to 32 bits. The range
        // has to be checked before the value becomes an enumeration; a value in range that no
        // member has, such as 7, is kept.
        QTest::newRow("enumeration out of range") << plainAttempt<User>(R"({"Gender":4294967296})");
        QTest::newRow("number in boolean") << plainAttempt<SettingData>(R"({"DevFlag":1})");
        QTest::newRow("text in boolean") << plainAttempt<SettingData>(R"({"DevFlag":"true"})");
        QTest::newRow("number in text") << plainAttempt<SettingData>(R"({"DevServer":8000})");
        QTest::newRow("object in text") << plainAttempt<SettingData>(R"({"DevServer":{}})");
        QTest::newRow("array for object") << plainAttempt<SettingData>("[]");
        QTest::newRow("object for list") << plainAttempt<SettingData>(R"({"ContentList":{}})");
        QTest::newRow("date-time with space") << plainAttempt<UserDataModel>(R"({"StartTime":"2024-05-06 07:08:09"})");
        QTest::newRow("date-time short month") << plainAttempt<UserDataModel>(R"({"StartTime":"2024-5-06"})");
        QTest::newRow("date-time hours only") << plainAttempt<UserDataModel>(R"({"StartTime":"2024-05-06T07"})");
        QTest::newRow("date-time basic form") << plainAttempt<UserDataModel>(R"({"StartTime":"20240506"})");
        // The number of fraction digits is limited, though more than seven are allowed:
        // dateTimeForms reads eleven and cuts them to seven.
        QTest::newRow("date-time 17 fraction digits")
            << plainAttempt<UserDataModel>(R"({"StartTime":"2024-05-06T07:08:09.12345678901234567"})");
        // Well formed by its digits, but no such day exists, so the calendar is checked as well as
        // the pattern.
        QTest::newRow("date-time 31 February") << plainAttempt<UserDataModel>(R"({"StartTime":"2024-02-31"})");
        QTest::newRow("date-time zone after date") << plainAttempt<UserDataModel>(R"({"StartTime":"2024-05-06Z"})");
        QTest::newRow("date-time as number") << plainAttempt<UserDataModel>(R"({"StartTime":0})");
        QTest::newRow("time span with unit") << plainAttempt<Android>(R"({"Duration":"1h"})");
        // Unlike a date-time, a time span doesn't cut surplus digits: seven are the most it takes.
        QTest::newRow("time span 8 fraction digits") << plainAttempt<Android>(R"({"Duration":"00:00:01.12345678"})");
        // Days may stand alone or before at least hours and minutes. So "3" and "1.02:03" are
        // read, and "1.02" is not.
        QTest::newRow("time span days and hours") << plainAttempt<Android>(R"({"Duration":"1.02"})");
        QTest::newRow("time span leading space") << plainAttempt<Android>(R"({"Duration":" 00:01"})");
        // Hours end at 23; a whole day has to be written as days, in front of the dot.
        QTest::newRow("time span 24 hours") << plainAttempt<Android>(R"({"Duration":"24:00"})");
        QTest::newRow("time span trailing text") << plainAttempt<Android>(R"({"Duration":"00:01:02x"})");
        // The first entry is good and the second has text for its ID. No list with just the good
        // entry may come back.
        QTest::newRow("bad nested member fails the whole")
            << plainAttempt<ContentData>(R"({"Contents":[{"ID":1},{"ID":"2"}]})");
    }
    void malformedOrMismatchedInputFails()
    {
        QFETCH(Attempt, attempt);
        QVERIFY_THROWS_EXCEPTION(JsonException, attempt());
    }

    // After the value only JSON white space may stand; a NUL byte is no end of the text.
    void onlyWhiteSpaceMayFollowTheValue_data()
    {
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("readable");
        QTest::newRow("nothing") << QByteArray() << true;
        QTest::newRow("JSON white space") << QByteArray(" \t\r\n  ") << true;
        // The raw helper takes the length from the array. QByteArray built from the bare literal
        // would stop at the NUL and repeat the empty row above.
        QTest::newRow("NUL") << raw("\0") << false;
        QTest::newRow("NUL, then a second object") << raw("\0{\"DevFlag\":true}") << false;
        QTest::newRow("white space, NUL, white space") << raw(" \0 ") << false;
        QTest::newRow("second object") << QByteArray("{\"DevFlag\":true}") << false;
        QTest::newRow("letter") << QByteArray("x") << false;
        QTest::newRow("comma") << QByteArray(",") << false;
        QTest::newRow("closing brace") << QByteArray("}") << false;
        // JSON knows four white-space characters: space, tab, line feed and carriage return. A
        // check such as isspace would also let form feed and vertical tab through.
        QTest::newRow("form feed") << QByteArray("\f") << false;
        QTest::newRow("vertical tab") << QByteArray("\v") << false;
        QTest::newRow("no-break space") << QByteArray("\xC2\xA0") << false;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") << false;
        QTest::newRow("control character") << QByteArray("\x01") << false;
    }
    void onlyWhiteSpaceMayFollowTheValue()
    {
        QFETCH(QByteArray, after);
        QFETCH(bool, readable);
        // DevFlag is false here because its default is true, so the readable rows can't pass on a
        // default object.
        const QByteArray text = QByteArray("{\"DevFlag\":false}") + after;
        // The explicit length carries NUL bytes into the reader. The view only points into the
        // byte array, which must stay alive until the read is done.
        const std::string_view json(text.constData(), static_cast<std::size_t>(text.size()));
        if (readable) {
            const auto read = Ctx::Deserialize<SettingData>(json, Ctx::RegistryDefaults());
            QVERIFY(read);
            QCOMPARE(read->DevFlag, false);
        } else {
            QVERIFY_THROWS_EXCEPTION(JsonException, Ctx::Deserialize<SettingData>(json, Ctx::RegistryDefaults()));
        }
    }

    // The path counts list entries from zero and uses the names of the members. Entry 0 reads
    // well; entry 1 has the number 3 where Hidden wants a boolean, which gives
    // $.Contents[1].Settings.Hidden.
    void errorNamesWhereItFailed()
    {
        try {
            readPlain<ContentData>(R"({"Contents":[{"ID":1},{"Settings":{"Hidden":3}}]})");
            QFAIL("the read should fail");
        } catch (const JsonException& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                QStringLiteral("The JSON value could not be read as Boolean. Path: $.Contents[1].Settings.Hidden"));
        }
    }

    // The deepest text that is accepted: one object and 63 arrays. One level more is a failing row
    // of the first table.
    void sixtyFourLevelsAreRead()
    {
        const auto s = readPlain<SettingData>(nested(64));
        QVERIFY(s);
        QCOMPARE(s->DevFlag, false);
    }

    // The DevFlag inside Foo must not reach the outer object, which would then still read false
    // only by the later member. Unknown members are skipped with all they contain, also within a
    // list entry.
    void unknownMembersAreSkippedAtAnyDepth()
    {
        const auto s = readPlain<SettingData>(
            R"({"Foo":{"a":[1,{"b":[],"DevFlag":true}],"c":null},"DevFlag":false,"X":[[{"y":"z"}]],)"
            R"("ContentList":[{"Item1":3,"Extra":{"q":[1,2]},"Item3":"i.png"}],"DevServer":"d"})");
        QVERIFY(s);
        QCOMPARE(s->DevFlag, false);
        QCOMPARE(s->DevServer, Text("d"));
        QCOMPARE(s->ContentList->size(), size_t(1));
        // A triple missing Item2 holds no value there.
        QCOMPARE(s->ContentList->front(), (ContentEntry{3, std::nullopt, "i.png"}));
    }

    // A name in the wrong case counts as unknown: it is skipped without an error and the
    // constructor's value stays. AliveData declares Time but has the explicit name time, so only
    // the lower-case key fills it.
    void namesMatchWithExactCase()
    {
        const auto lower = readPlain<SettingData>(R"({"devFlag":false,"devserver":"x"})");
        QCOMPARE(lower->DevFlag, true);
        QCOMPARE(lower->DevServer, Text(SettingData::DefaultDevServer));

        QCOMPARE(readWire<AliveData>(R"({"time":"12:00"})")->Time, Text("12:00"));
        QCOMPARE(readWire<AliveData>(R"({"Time":"12:00"})")->Time, Text(""));

        // Keys as declared match nothing on the wire: every constructor value stays.
        const auto team = readWire<GetTeamResponseMessage>(R"({"TeamDataVo":{"TeamId":9},"Result":1})");
        QVERIFY(team);
        QCOMPARE(team->TeamDataVo->TeamId, 0);
        QCOMPARE(team->Result, 0);
    }

    // A repeated object replaces the earlier one and isn't merged into it. The second TeamDataVo
    // has no Progress, so the 3 from the first is gone and the constructor's 0 stands.
    void laterMemberWinsAndObjectsStartFresh()
    {
        QCOMPARE(readPlain<SettingData>(R"({"DevFlag":false,"DevFlag":true})")->DevFlag, true);
        const auto team = readPlain<GetTeamResponseMessage>(
            R"({"TeamDataVo":{"TeamId":5,"Progress":3},"TeamDataVo":{"TeamId":6}})");
        QCOMPARE(team->TeamDataVo->TeamId, 6);
        QCOMPARE(team->TeamDataVo->Progress, 0);
    }

    // An absent member differs from a null one: without users or contents the list made by the
    // constructor remains, while null removes it. A null inside the list of users still takes up a
    // position, so the size is 2 and the second entry is empty.
    void missingMembersKeepConstructorValues()
    {
        const auto team = readWire<Team>(R"({"users":[{"name":"A"},null]})");
        QCOMPARE(team->ContentId, 1);
        QCOMPARE(team->Users->size(), size_t(2));
        QCOMPARE(team->Users->at(0)->Lang, Text("zh-CN"));
        QCOMPARE(team->Users->at(0)->Gender, Gender::Gernal);
        QVERIFY(!team->Users->at(1));

        const auto catalogue = readWire<ContentData>(R"({"contents":[{"id":4}]})");
        const auto& entry = catalogue->Contents->front();
        QVERIFY(entry->Settings && !entry->Settings->Hidden);
        // The platform record itself exists from construction, though both platforms within it are
        // empty.
        QVERIFY(entry->SupportPlatfrom && !entry->SupportPlatfrom->Android && !entry->SupportPlatfrom->WinUI);
        QCOMPARE(readWire<ContentData>("{}")->Contents->size(), size_t(0));
    }

    // For members that can be empty, null clears even what the constructor had put there. At the
    // top level it yields an empty optional and no exception, so callers must test the result
    // before using it.
    void nullStoresNoValue()
    {
        QVERIFY(!readWire<Team>(R"({"users":null})")->Users);
        QVERIFY(!readWire<GetTeamResponseMessage>(R"({"teamDataVo":null})")->TeamDataVo);
        QVERIFY(!readWire<ContentData>(R"({"contents":null})")->Contents);
        QVERIFY(!readWire<BaseResponseMessage>(R"({"msg":null})")->Msg);
        QVERIFY(!readWire<SettingData>("null"));
        QVERIFY(!readWire<std::vector<Text>>("null"));
        // The comma inside the first text is content, not a separator, and the escape becomes the
        // two UTF-8 bytes C3 A9.
        const auto list = readWire<std::vector<Text>>(R"(["a,Ready",null,"\u00e9"])");
        QCOMPARE(list->size(), size_t(3));
        QVERIFY(!list->at(1));
        QCOMPARE(list->at(2), Text("\xc3\xa9"));
    }

    void valuesOfEveryKind()
    {
        const auto u = readWire<User>("{\"gender\":7,\"mobility\":1,\"name\":\"a\\\"b\\\\c\\n\"}");
        QCOMPARE(static_cast<int>(u->Gender), 7); // no member has it, and it is kept
        QCOMPARE(u->Mobility, Mobility::Wheelchair);
        QCOMPARE(u->Name, Text("a\"b\\c\n"));

        const auto vo = readWire<ExperienceVo>(R"({"height":170,"time":0.1,"mapOffset":{"x":-1.5,"z":3}})");
        QCOMPARE(vo->Height, 170.0f);
        QCOMPARE(vo->Time, 0.1f);
        // The text has no y, so that coordinate keeps its 0 and the vector as a whole is still
        // read.
        QCOMPARE(vo->MapOffset, (Vector3{-1.5f, 0, 3}));
        QCOMPARE(readWire<ExperienceVo>(R"({"height":1e-50})")->Height, 0.0f);

        // The computed name always follows the id.
        const auto r = readWire<RegisterDeviceResponseMessage>(R"({"id":7,"name":"Y"})");
        // The name in the text has no effect. The value comes from the id 7, padded to six digits
        // after the X.
        QCOMPARE(QString::fromStdString(r->Name()), QStringLiteral("X000007"));
    }

    // Only Z gives the Utc kind; a numeric offset, even +00:00, gives Local and moves the time
    // into the machine's zone, here +02:00. For example 07:08 at -03 is 10:08 UTC and so 12:08
    // local. Fraction digits past the seventh are cut, not rounded.
    void dateTimeForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("written"); // the same value written back
        QTest::newRow("date only") << "2024-05-06" << int(DateTimeKind::Unspecified) << "2024-05-06T00:00:00";
        QTest::newRow("minutes") << "2024-05-06T07:08" << int(DateTimeKind::Unspecified) << "2024-05-06T07:08:00";
        QTest::newRow("fraction beyond 100 ns") << "2024-05-06T07:08:09.12345678912" << int(DateTimeKind::Unspecified)
                                                << "2024-05-06T07:08:09.1234567";
        QTest::newRow("short fraction") << "2024-05-06T07:08:09.5" << int(DateTimeKind::Unspecified)
                                        << "2024-05-06T07:08:09.5";
        QTest::newRow("UTC") << "2024-05-06T07:08:09Z" << int(DateTimeKind::Utc) << "2024-05-06T07:08:09Z";
        QTest::newRow("offset to local") << "2024-05-06T07:08:09+00:00" << int(DateTimeKind::Local)
                                         << "2024-05-06T09:08:09+02:00";
        QTest::newRow("hour offset") << "2024-05-06T07:08-03" << int(DateTimeKind::Local) << "2024-05-06T12:08:00+02:00";
        // 23:30 at -01:30 is 01:00 UTC on the next day, so day, month and year all carry over
        // before the two hours are added.
        QTest::newRow("across midnight") << "2024-12-31T23:30:00-01:30" << int(DateTimeKind::Local)
                                         << "2025-01-01T03:00:00+02:00";
    }
    void dateTimeForms()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, written);
        // Reading and writing are checked together: the kind is compared directly and the
        // remaining parts through the text that is written back.
        const auto m = readPlain<UserDataModel>(QStringLiteral("{\"StartTime\":\"%1\"}").arg(text));
        QCOMPARE(int(m->StartTime.Kind), kind);
        QCOMPARE(wire(m->StartTime), QStringLiteral("\"%1\"").arg(written));
    }

    // A tick is 100 ns, so .25 of a second is 2,500,000 ticks. A number alone means days, and two
    // fields mean hours and minutes: 02:30 is 150 minutes.
    void timeSpanForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ticks");
        QTest::newRow("days alone") << "3" << qint64(3 * TimeSpan::TicksPerDay);
        QTest::newRow("hours and minutes") << "02:30" << qint64(150 * TimeSpan::TicksPerMinute);
        QTest::newRow("seconds") << "00:00:07" << qint64(7 * TimeSpan::TicksPerSecond);
        QTest::newRow("days, hours, minutes") << "1.02:03" << qint64(TimeSpan::TicksPerDay + 123 * TimeSpan::TicksPerMinute);
        QTest::newRow("days and fraction") << "1.00:00:01.25"
                                           << qint64(TimeSpan::TicksPerDay + TimeSpan::TicksPerSecond + 2'500'000);
        QTest::newRow("seven fraction digits") << "00:00:00.0000001" << qint64(1);
        // The sign covers the whole span with its fraction: minus 1.5 seconds, not minus one
        // second plus a half.
        QTest::newRow("negative") << "-00:00:01.5" << qint64(-15'000'000);
    }
    void timeSpanForms()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ticks);
        const auto a = readWire<Android>(QStringLiteral("{\"duration\":\"%1\"}").arg(text));
        QCOMPARE(a->Duration.Ticks, ticks);
    }

    // Writes with the file options and reads with the registry's defaults, which works because
    // both use the declared names. Each member that is set differs from its default. ScanServer is
    // emptied and must come back empty, not as the default address, and the entry's text needs
    // escapes for the quotation marks and the Chinese character.
    void roundTripThroughFile()
    {
        SettingData s;
        s.DevFlag = false;
        s.DevServer = "http://example.invalid:1/";
        s.ScanServer.reset();
        s.ContentList->push_back({-3, "\xe4\xb8\xad \"q\"", std::nullopt});
        const auto back = readPlain<SettingData>(file(s));
        QVERIFY(back);
        QCOMPARE(back->DevFlag, false);
        QCOMPARE(back->DevServer, s.DevServer);
        QVERIFY(!back->ScanServer);
        QCOMPARE(*back->ContentList, *s.ContentList);
    }
};

// The class stays local to this source, so main gets it as a plain QObject, which it deletes after
// the run.
QObject* makeJsonReadTest() { return new TestJsonRead; }
#include "tst_json_read.moc"
