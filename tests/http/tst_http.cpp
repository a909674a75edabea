/*
 * Runs DevHttpService against a loopback server and checks what it sends, what it returns, and
 * what it leaves in the settings, the image files and the status text. Before each test init
 * builds a fresh home, server, recorder and service and points the settings singleton at the
 * server; cleanup takes them down again. The table in operations() describes a call once, as
 * method, path and a function that gives its result as text, so the data-driven tests can put the
 * same calls through many answers. A test sets its routes and settings first, then makes the call
 * through WaitFor, and last reads the recorded requests, the status text and the console lines.
 */
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Services/DevHttpService.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/TaskWait.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QTcpServer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Ferolin::Kavendrel;
using namespace Ferolin::Kavendrel::Services;
using Ferolin::Kavendrel::Models::SettingData;
using Ferolin::Kavendrel::Utils::WaitFor;
using KavendrelTest::LoopbackBackend;
using Route = LoopbackBackend::Route;

namespace {

// Kept short because the time-out rows of failures() really wait for it. Their delays are derived
// from it, so they stay too late when it changes.
constexpr int TimeoutMs = 250;
// For a test whose request must not time out: room no load can eat.
constexpr int RoomyTimeoutMs = 60'000;

// What one call gave: its result as text, or that it threw.
struct Outcome {
    // When this is true, value is empty and says nothing about the result.
    bool threw = false;
    QString value;
};

using Call = std::function<Outcome(DevHttpService&)>;

// T must be written out at the call: a lambda does not match std::function during deduction, so
// leaving T off would not compile.
template <class T> Outcome outcomeOf(QCoro::Task<T> task, std::function<QString(const T&)> show)
{
    // An exception from the coroutine comes out of WaitFor. One derived from std::exception
    // becomes an outcome; another type goes on to the caller.
    try {
        return {false, show(WaitFor(std::move(task)))};
    } catch (const std::exception&) {
        return {true, {}};
    }
}

// Keeps "no list" apart from "a list with no entries": the first shows as <nothing>, the second as
// an empty text.
QString showList(const std::optional<QStringList>& l) { return l ? l->join(QLatin1Char('|')) : QStringLiteral("<nothing>"); }

// The path has no service prefix; the tests put "/dev" or the result of servicePrefix in front.
// The name is the key into the tables of bodies and of expected failures.
struct Operation {
    const char* name;
    std::string method;
    std::string path;
    Call call;
};

// The team 7 and the offset -10000 return in the "start" pattern of routesAndBodies_data, so
// change both together.
Ferolin::Message::Http::TeamStartExperienceRequestMessage startRequest()
{
    Ferolin::Message::Http::TeamStartExperienceRequestMessage r;
    Ferolin::Message::Http::ExperienceVo vo;
    vo.TeamId = 7;
    vo.MapOffset = {-10000, 0, -10000};
    r.StartExperienceVos->push_back(vo);
    return r;
}

// In the "team" pattern this user appears with Wheelchair as mobility 1 and Female as gender 1, so
// the numbers behind the enums are tested as well.
Models::Team team()
{
    Models::Team t;
    t.Users->push_back(Ferolin::Message::User{"Ann", "en-US", Ferolin::Message::Mobility::Wheelchair,
        Ferolin::Message::Gender::Female});
    t.ContentId = 3;
    return t;
}

// Built once, on first use, and kept until the program ends, so the references that op() hands out
// stay valid. A bool result is shown as "1" or "0". A new operation also needs a row in bodies and
// in the failure table: their value() lookup gives an empty default for an unknown name instead of
// failing.
const std::vector<Operation>& operations()
{
    static const std::vector<Operation> ops = {
        {"register", "POST", "/device",
            [](DevHttpService& s) {
                return outcomeOf<int>(s.RegisterDeviceAsync("AA:BB", "Quest 3", false), [](const int& v) { return QString::number(v); });
            }},
        {"alive", "GET", "/Map/alive",
            [](DevHttpService& s) {
                return outcomeOf<std::optional<QString>>(s.GetMapAliveAsync(),
                    [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("<nothing>"); });
            }},
        {"content", "GET", "/ZEL/deploy",
            [](DevHttpService& s) {
                return outcomeOf<bool>(s.UpdateContentAsync(), [](const bool& v) { return QString::number(v); });
            }},
        {"team", "POST", "/Teams",
            [](DevHttpService& s) {
                return outcomeOf<std::pair<int, std::optional<QStringList>>>(s.CreateTeamAsync(team()),
                    [](const auto& v) { return QString::number(v.first) + QLatin1Char('/') + showList(v.second); });
            }},
        {"online", "GET", "/Scan/ListAllOnlineDevices",
            [](DevHttpService& s) {
                return outcomeOf<std::optional<QStringList>>(s.ListAllOnlineDevicesAsync(), showList);
            }},
        {"bind", "POST", "/Scan/DeviceBindUser",
            [](DevHttpService& s) {
                return outcomeOf<bool>(s.BindUserAsync(1, 2, 3), [](const bool& v) { return QString::number(v); });
            }},
        {"start", "POST", "/Scan/startExperience",
            [](DevHttpService& s) {
                return outcomeOf<bool>(s.StartExperienceAsync(startRequest()), [](const bool& v) { return QString::number(v); });
            }},
        {"stop", "POST", "/Scan/stopExperience",
            [](DevHttpService& s) {
                return outcomeOf<bool>(s.StopExperienceAsync(5, true), [](const bool& v) { return QString::number(v); });
            }},
    };
    return ops;
}

const Operation& op(const QString& name)
{
    for (const auto& o : operations())
        if (name == QLatin1String(o.name))
            return o;
    // Ends the whole program, so a mistyped name in a data row cannot pass as a test that did
    // nothing.
    qFatal("no such operation");
}

int unusedPort()
{
    // Port 0 lets the system choose a free port. The number has to be read while probe is still
    // listening.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed when probe goes: nothing listens there
}

std::string catalogue(const QString& cdn, const std::string& contents)
{
    // contents is pasted in as raw JSON and must be a complete array. cdn is not escaped, so it
    // must hold no quotes or backslashes.
    return "{\"verson\":\"1\",\"cdn\":\"" + cdn.toStdString() + "\",\"contents\":" + contents + "}";
}


// The status bar as the window gives it to the client: a null text shows "Ready".
class StatusRecorder final : public IStatusText {
public:
    // Set by statusTextRules to check that the client writes no failure text while this is true.
    bool Updating = false;
    QString Text = QStringLiteral("Ready");

    bool UpdatingFlag() const override { return Updating; }
    // Only a null string brings "Ready" back; an empty one that is not null would be kept as the
    // text.
    void SetStatusMessage(const QString& text) override { Text = text.isNull() ? QStringLiteral("Ready") : text; }
    QString StatusMessage() const { return Text; }
};

} // namespace

class TestHttp : public QObject {
    Q_OBJECT

    std::unique_ptr<KavendrelTest::TestHome> m_home;
    std::unique_ptr<LoopbackBackend> m_backend;
    // Shared with the service, which writes to it while the tests read it.
    std::shared_ptr<StatusRecorder> m_status;
    std::unique_ptr<DevHttpService> m_service;
    // Filled by the console sink that init installs, one entry for each line written.
    QStringList m_lines;

    // The four services live under their own paths of the one loopback server.
    void pointSettingsAt(const QString& base)
    {
        auto& s = SettingData::Instance();
        // Assigning a new object drops what an earlier test left, such as ContentList or a set
        // DevFlag, while references to the singleton stay valid. Anything a test sets by hand must
        // therefore come after this call.
        s = SettingData();
        s.DevFlag = false;
        s.DevServer = (base + "/dev").toStdString();
        s.ZelServer = (base + "/zel").toStdString();
        s.UserServer = (base + "/user").toStdString();
        s.ScanServer = (base + "/scan").toStdString();
    }

    // The prefix that holds while DevFlag is false. It tells from the request path which of the
    // four settings the client should have used; a path not named here is taken as one of the scan
    // service.
    static std::string servicePrefix(const std::string& path)
    {
        if (path == "/device" || path == "/Map/alive" || path == "/ZEL/deploy")
            return "/zel";
        return path == "/Teams" ? "/user" : "/scan";
    }

private slots:
    void init()
    {
        // Comes before the first use of LocalPath, so that the folder made next, and the files the
        // service writes, lie in this test's own home.
        m_home = std::make_unique<KavendrelTest::TestHome>();
        QDir().mkpath(SettingData::LocalPath());
        m_backend = std::make_unique<LoopbackBackend>();
        pointSettingsAt(m_backend->BaseUrl());
        m_status = std::make_shared<StatusRecorder>();
        m_service = std::make_unique<DevHttpService>(TimeoutMs, m_status);
        m_lines.clear();
        Utils::Console::SetSink([this](const QString& line) { m_lines << line; });
    }
    void cleanup()
    {
        // The sink captures this and writes to m_lines, so it is taken off before anything else
        // goes.
        Utils::Console::SetSink({});
        // The reverse order of init: the service goes before the server it talks to, and the home
        // goes last.
        m_service.reset();
        m_status.reset();
        m_backend.reset();
        m_home.reset();
    }

    void routesAndBodies_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("devFlag");
        QTest::addColumn<QString>("body"); // a regular expression for the whole body
        // The patterns are matched against the raw text, so the order of the JSON keys counts too.
        // An empty pattern demands an empty body. In "bind" the arguments 1, 2, 3 come back as
        // teamId 1, userId 2 and deviceId 3, which fixes the order of the parameters. The parts
        // that vary, the end of sn and the offlineTime, are matched by their characters only.
        const QMap<QString, QString> bodies = {
            {"register", R"(\{"mac":"AA:BB","sn":"Demo[^\x22]+","brand":"Quest 3","model":"Pico","callbackId":0\})"},
            {"alive", ""},
            {"content", ""},
            {"team", R"(\{"users":\[\{"name":"Ann","lang":"en-US","mobility":1,"gender":1\}\],"contentId":3\})"},
            {"online", ""},
            {"bind", R"(\{"device":\{"deviceId":3,"deviceStatus":0,"userId":2,"teamId":1,"name":"","brand":"",)"
                     R"("model":"","runtimeType":0,"offlineTime":"[0-9T:.+-]+"\},"callbackId":0\})"},
            {"start", R"(\{"startExperienceVos":\[\{"teamId":7,"userId":0,.*"mapOffset":\{"x":-10000,"y":0,"z":-10000\},.*"height":0\}\],"callbackId":0\})"},
            {"stop", R"(\{"deviceId":5,"isTurnOff":true,"callbackId":0\})"},
        };
        for (const auto& o : operations()) {
            // Eight operations with both values of the flag give 16 rows.
            for (bool dev : {false, true})
                QTest::addRow("%s, dev %d", o.name, dev) << QString(o.name) << dev << bodies.value(o.name);
        }
    }
    void routesAndBodies()
    {
        QFETCH(QString, operation);
        QFETCH(bool, devFlag);
        QFETCH(QString, body);
        const Operation& o = op(operation);
        SettingData::Instance().DevFlag = devFlag;
        // With the flag set, all calls go to the one development server: "bind" is expected at
        // /dev/Scan/DeviceBindUser, and without the flag at /scan/Scan/DeviceBindUser.
        const std::string target = (devFlag ? "/dev" : servicePrefix(o.path)) + o.path;
        m_backend->SetRoute(o.method, target, Route{200, "{}"});

        // The outcome is dropped on purpose: {} is not a good answer for all operations ("content"
        // gives false for it), and only the request matters here.
        o.call(*m_service);

        const auto requests = m_backend->Requests();
        QCOMPARE(requests.size(), size_t(1)); // exactly one request per call
        const auto& r = requests.front();
        QCOMPARE(QString::fromStdString(r.Method), QString::fromStdString(o.method));
        QCOMPARE(QString::fromStdString(r.Target), QString::fromStdString(target));
        // The group keeps the anchors around the whole pattern, even if one with alternatives is
        // added.
        QVERIFY2(QRegularExpression("^(?:" + body + ")$").match(QString::fromStdString(r.Body)).hasMatch(), r.Body.c_str());
        if (o.method == "POST") {
            const auto type = r.Headers.find("Content-Type");
            QVERIFY(type != r.Headers.end());
            QCOMPARE(QString::fromStdString(type->second), QStringLiteral("application/json; charset=utf-8"));
        }
    }

    void addressIsThePlainJoin()
    {
        auto& s = SettingData::Instance();
        // The base is joined to the path as it stands. One that ends in a slash gives /zel/ +
        // /device = /zel//device, and one without a path gives just /Scan/stopExperience. Slashes
        // are neither added nor merged.
        s.ZelServer = (m_backend->BaseUrl() + "/zel/").toStdString();
        s.ScanServer = m_backend->BaseUrl().toStdString();
        WaitFor(m_service->RegisterDeviceAsync("m", "b", true));
        WaitFor(m_service->StopExperienceAsync(1, false));
        const auto requests = m_backend->Requests();
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(QString::fromStdString(requests[0].Target), QStringLiteral("/zel//device"));
        QCOMPARE(QString::fromStdString(requests[1].Target), QStringLiteral("/Scan/stopExperience"));
        // The base is read at every call.
        s.DevFlag = true;
        // GetBaseHost follows DevFlag at the moment of the call: DevServer when it is set,
        // ZelServer when it is not.
        QCOMPARE(DevHttpService::GetBaseHost(), QString::fromStdString(*s.DevServer));
        s.DevFlag = false;
        QCOMPARE(DevHttpService::GetBaseHost(), QString::fromStdString(*s.ZelServer));
    }

    void successfulAnswers_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("register") << "register" << R"({"id":42,"name":"ignored"})" << "42";
        QTest::newRow("alive") << "alive" << R"({"time":"2024-05-06 07:08"})" << "2024-05-06 07:08";
        // Keys are case-sensitive. An unknown "Time" leaves the time at its empty default, which
        // is still a value, whereas an explicit null in the next row gives no value at all.
        QTest::newRow("alive, Time in the wrong case") << "alive" << R"({"Time":"x"})" << "";
        QTest::newRow("alive, null time") << "alive" << R"({"time":null})" << "<nothing>";
        QTest::newRow("online") << "online" << R"(["X12,Ready","X13,Running"])" << "X12,Ready|X13,Running";
        QTest::newRow("online, empty") << "online" << "[]" << "";
        // Expected is the team id, a slash, then userId:name for each user, joined by a bar. The
        // null name of user 32 becomes an empty text, hence "32:" at the end.
        QTest::newRow("team") << "team"
                              << R"({"teamDataVo":{"teamId":9,"userDataVos":[{"userId":31,"name":"Ann"},{"userId":32,"name":null}]}})"
                              << "9/31:Ann|32:";
        QTest::newRow("bind") << "bind" << R"({"user":{"userId":2}})" << "1";
        // For start and stop the status alone decides, so a body that is no JSON, or none at all,
        // still means success.
        QTest::newRow("start, body not read") << "start" << "not json" << "1";
        QTest::newRow("stop, empty body") << "stop" << "" << "1";
    }
    void successfulAnswers()
    {
        QFETCH(QString, operation);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        const Operation& o = op(operation);
        // 201 instead of 200 shows that success is a range of codes and not a single one.
        m_backend->SetRoute(o.method, servicePrefix(o.path) + o.path, Route{201, answer.toStdString()});
        const Outcome outcome = o.call(*m_service);
        QVERIFY(!outcome.threw);
        QCOMPARE(outcome.value, expected);
        QCOMPARE(m_status->StatusMessage(), QStringLiteral("Ready"));
    }

    // Every class of failure for every operation: which give the failure value, which reach
    // the caller, and which write "Can't contact server.".
    void failures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected"); // the value, or "throws"
        QTest::addColumn<bool>("reported");

        // One row per operation. value is for failures without a usable answer, statusValue for a
        // bad status, nullValue for a body that is the word null. The kinds differ within one
        // operation: "team" throws when the connection is refused, but gives id 0 and no list,
        // "0/<nothing>", for a 500. "register" gives 0 both times and writes the status text only
        // for the refused connection.
        struct Expect {
            const char* value;
            bool reportedForStatus, reportedOtherwise, nullReported;
            const char* nullValue;
            const char* statusValue;
        };
        // status outside 200-299 | no connection, time-outs, unreadable, invalid address | JSON null
        const QMap<QString, Expect> table = {
            {"register", {"0", false, true, true, "0", "0"}},
            {"alive", {"<nothing>", true, true, false, "<nothing>", "<nothing>"}},
            {"content", {"0", true, true, false, "0", "0"}},
            {"online", {"<nothing>", false, false, false, "<nothing>", "<nothing>"}},
            {"team", {"throws", false, false, false, "throws", "0/<nothing>"}},
            {"bind", {"throws", false, false, false, "1", "0"}},
            {"start", {"throws", false, false, false, "1", "0"}},
            {"stop", {"throws", false, false, false, "1", "0"}},
        };
        for (const auto& o : operations()) {
            const Expect e = table.value(o.name);
            // start and stop never parse the answer, so broken JSON under a 200 is a success for
            // them: the value is "1" and nothing is reported.
            const bool bodyRead = QString(o.name) != "start" && QString(o.name) != "stop";
            QTest::addRow("%s: status 500", o.name) << QString(o.name) << "status" << e.statusValue << e.reportedForStatus;
            QTest::addRow("%s: status 404", o.name) << QString(o.name) << "404" << e.statusValue << e.reportedForStatus;
            for (const char* f : {"refused", "headers late", "body trickled", "closed", "invalid address"})
                QTest::addRow("%s: %s", o.name, f) << QString(o.name) << f << e.value << e.reportedOtherwise;
            QTest::addRow("%s: unreadable", o.name)
                << QString(o.name) << "unreadable" << (bodyRead ? e.value : "1") << (bodyRead && e.reportedOtherwise);
            QTest::addRow("%s: JSON null", o.name) << QString(o.name) << "null" << e.nullValue << e.nullReported;
        }
    }
    void failures()
    {
        QFETCH(QString, operation);
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        QFETCH(bool, reported);
        const Operation& o = op(operation);
        const std::string target = servicePrefix(o.path) + o.path;
        // The answer when the row changes nothing here. For "refused" and "invalid address" it
        // stays unused, since the settings are pointed elsewhere below.
        Route route{200, "{}"};
        // Late headers come after 250 + 400 = 650 ms. The trickled body is sent in 6 parts with a
        // pause of (250 + 200) / 6 = 75 ms: each pause is well under the limit but together they
        // pass it, so the limit has to cover the whole answer and not just the silence between
        // parts. The spaces before {} keep that body valid JSON, so only its slowness can make it
        // fail.
        if (failure == "status")
            route.Status = 500;
        else if (failure == "404")
            route.Status = 404;
        else if (failure == "headers late")
            route.DelayBeforeHeadersMs = TimeoutMs + 400;
        else if (failure == "body trickled")
            route = Route{200, std::string(600, ' ') + "{}", "application/json", 0, 6, (TimeoutMs + 200) / 6};
        else if (failure == "closed")
            route.CloseWithoutAnswer = true;
        else if (failure == "unreadable")
            route.Body = "{\"id\":";
        else if (failure == "null")
            route.Body = "null";
        m_backend->SetRoute(o.method, target, route);
        // The loopback server keeps running, so a request sent to it by mistake would still be
        // recorded.
        if (failure == "refused")
            pointSettingsAt(QStringLiteral("http://127.0.0.1:%1").arg(unusedPort()));
        if (failure == "invalid address")
            pointSettingsAt(QStringLiteral("file:///tmp"));

        const Outcome outcome = o.call(*m_service);
        // "throws" is a marker and not a value to compare with; none of the operations shows its
        // result as that text.
        if (expected == "throws") {
            QVERIFY(outcome.threw);
        } else {
            QVERIFY(!outcome.threw);
            QCOMPARE(outcome.value, expected);
        }
        QCOMPARE(m_status->StatusMessage(), reported ? QStringLiteral("Can't contact server.") : QStringLiteral("Ready"));
        // No second try after a failure. The count may be 0, as when the connection is refused or
        // the address is invalid.
        QVERIFY2(m_backend->Requests().size() <= 1, qPrintable(QString::number(m_backend->Requests().size())));
    }

    void onlyAbsoluteWebAddressesAreRequested_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("file") << "file:///etc";
        QTest::newRow("qrc") << "qrc:/x";
        QTest::newRow("data") << "data:,x";
        QTest::newRow("relative") << "zel";
        QTest::newRow("no host") << "http://";
        QTest::newRow("empty") << "";
    }
    void onlyAbsoluteWebAddressesAreRequested()
    {
        QFETCH(QString, base);
        pointSettingsAt(base);
        // The same bad address shows in two ways: registering gives 0 and writes the status text,
        // while stopping throws to its caller.
        QCOMPARE(WaitFor(m_service->RegisterDeviceAsync("m", "b", false)), 0);
        QCOMPARE(m_status->StatusMessage(), QStringLiteral("Can't contact server."));
        QVERIFY_THROWS_EXCEPTION(std::exception, WaitFor(m_service->StopExperienceAsync(1, true)));
        QVERIFY(m_backend->Requests().empty());
    }

    void statusTextRules()
    {
        // An unreadable answer is a failure that registering normally reports, so a text that
        // stays "Ready" below is due to the rule under test and not to a success.
        m_backend->SetRoute("POST", "/zel/device", Route{200, "not json"});
        // quiet registration: nothing written
        QCOMPARE(WaitFor(m_service->RegisterDeviceAsync("m", "b", true)), 0);
        QCOMPARE(m_status->StatusMessage(), QStringLiteral("Ready"));
        // while the development server is being prepared: nothing written
        m_status->Updating = true;
        QCOMPARE(WaitFor(m_service->RegisterDeviceAsync("m", "b", false)), 0);
        QVERIFY(!WaitFor(m_service->GetMapAliveAsync()));
        QVERIFY(!WaitFor(m_service->UpdateContentAsync()));
        QCOMPARE(m_status->StatusMessage(), QStringLiteral("Ready"));
        // no status bar at all, as in the headless mode
        m_status->Updating = false;
        // Built without a recorder: the failure values must come back all the same. m_status
        // belongs to the other service and must stay untouched.
        DevHttpService headless(TimeoutMs);
        QCOMPARE(WaitFor(headless.RegisterDeviceAsync("m", "b", false)), 0);
        QVERIFY(!WaitFor(headless.GetMapAliveAsync()));
        QCOMPARE(m_status->StatusMessage(), QStringLiteral("Ready"));
    }

    void contentUpdateStoresImagesAndList()
    {
        const QString cdn = m_backend->BaseUrl() + "/cdn";
        m_backend->SetRoute("GET", "/zel/ZEL/deploy",
            Route{200, catalogue(cdn,
                           R"([{"id":1,"name":"Ocean Trip","icon":"ic on.png"},)"
                           R"({"id":2,"name":"Caf\u00e9","icon":"b.png"},)"
                           R"({"id":3,"name":"Gone","icon":"g.png"}])")});
        // The length is given because the first byte is zero: without it the string would end
        // there and be empty. The line break and the 0xff byte would show any treatment of the
        // image as text.
        const std::string bytes("\0\r\n\xff\x01png", 8);
        m_backend->SetRoute("GET", "/cdn/Res/Ocean Trip/ic on.png", Route{200, bytes, "image/png"});
        // After its headers, an image's body has no time limit.
        m_backend->SetRoute("GET", "/cdn/Res/Caf\xc3\xa9/b.png", Route{200, "second", "image/png", 0, 3, TimeoutMs / 2});
        m_backend->SetRoute("GET", "/cdn/Res/Gone/g.png", Route{404, ""});

        // One missing image does not fail the update. It costs that entry its place in the list
        // and writes one console line.
        QVERIFY(WaitFor(m_service->UpdateContentAsync()));

        QStringList targets;
        for (const auto& r : m_backend->Requests())
            targets << QString::fromStdString(r.Target);
        // Routes are set with plain paths, but Target holds the path as sent, with a space as %20
        // and é as its two UTF-8 bytes %C3%A9. The list also fixes the order: the catalogue first,
        // then the images in catalogue order.
        QCOMPARE(targets, (QStringList{"/zel/ZEL/deploy", "/cdn/Res/Ocean%20Trip/ic%20on.png", "/cdn/Res/Caf%C3%A9/b.png",
                              "/cdn/Res/Gone/g.png"}));
        // The file name is made of id, name and icon, joined by underscores.
        QCOMPARE(KavendrelTest::ReadFile(SettingData::LocalPath() + "/1_Ocean Trip_ic on.png"), QByteArray(bytes.data(), 8));
        QCOMPARE(KavendrelTest::ReadFile(SettingData::LocalPath() + QString::fromUtf8("/2_Caf\xc3\xa9_b.png")), QByteArray("second"));
        QVERIFY(!QFileInfo::exists(SettingData::LocalPath() + "/3_Gone_g.png"));
        QCOMPARE(m_lines.size(), 1);
        QVERIFY2(m_lines[0].startsWith("Fetch image failed: " + cdn + "/Res/Gone/g.png; HttpStatus: "), qPrintable(m_lines[0]));

        const std::vector<Models::ContentEntry> expected{{1, "Ocean Trip", "ic on.png"}, {2, "Caf\xc3\xa9", "b.png"}};
        QCOMPARE(*SettingData::Instance().ContentList, expected);
        // A second object loaded from disk shows that the list was saved and not only changed in
        // memory.
        SettingData reread;
        reread.Load();
        QCOMPARE(*reread.ContentList, expected);
    }

    void contentUpdateWithoutCdn()
    {
        m_backend->SetRoute("GET", "/zel/ZEL/deploy",
            Route{200, R"({"contents":[{"id":1,"name":"A","icon":"a.png"},{"id":2,"name":"B","icon":"b.png"}]})"});
        // An old entry, to show that a successful update replaces the list and does not add to it,
        // even when no image could be fetched.
        SettingData::Instance().ContentList->push_back({9, "old", "old.png"});
        QVERIFY(WaitFor(m_service->UpdateContentAsync()));
        QCOMPARE(m_lines.size(), 2);
        // Without a cdn the image address is only "/Res/A/a.png". It has no host and is turned
        // down before anything is sent, so the catalogue stays the one request.
        QVERIFY(m_lines[0].startsWith("Fetch image failed: /Res/A/a.png; InvalidAddress: "));
        QVERIFY(SettingData::Instance().ContentList->empty());
        QVERIFY(KavendrelTest::ReadFile(SettingData::FilePath()).contains("\"ContentList\": []"));
        QCOMPARE(m_backend->Requests().size(), size_t(1));
    }

    void contentUpdateThatChangesNothing_data()
    {
        QTest::addColumn<QString>("answer"); // "<cdn>" stands for the back end's address
        QTest::addColumn<bool>("reported");
        QTest::addColumn<int>("downloads");
        QTest::newRow("empty catalogue") << R"({"contents":[]})" << false << 0;
        QTest::newRow("catalogue without contents") << "{}" << false << 0;
        QTest::newRow("JSON null") << "null" << false << 0;
        // A contents that is null is an error and is reported, while a missing or empty one
        // quietly leaves everything as it was.
        QTest::newRow("null contents") << R"({"contents":null})" << true << 0;
        // The null is met only after the first image has been fetched, hence one download. The
        // list and the settings file must still be the old ones: a catalogue that fails half way
        // is not stored in part.
        QTest::newRow("null entry after a good one")
            << QString::fromStdString(catalogue("<cdn>", R"([{"id":1,"name":"A","icon":"a.png"},null])")) << true << 1;
    }
    void contentUpdateThatChangesNothing()
    {
        QFETCH(QString, answer);
        QFETCH(bool, reported);
        QFETCH(int, downloads);
        // The back end's address is known only once it runs, after the data are made.
        answer.replace(QStringLiteral("<cdn>"), m_backend->BaseUrl());
        auto& s = SettingData::Instance();
        s.ContentList->push_back({9, "old", "old.png"});
        // Writes the file that is compared byte for byte after the call, so a needless save with
        // other content would show.
        s.Save();
        const QByteArray before = KavendrelTest::ReadFile(SettingData::FilePath());
        m_backend->SetRoute("GET", "/zel/ZEL/deploy", Route{200, answer.toStdString()});
        m_backend->SetRoute("GET", "/Res/A/a.png", Route{200, "img"});

        QVERIFY(!WaitFor(m_service->UpdateContentAsync()));
        QCOMPARE(s.ContentList->size(), size_t(1));
        QCOMPARE(KavendrelTest::ReadFile(SettingData::FilePath()), before);
        QCOMPARE(m_status->StatusMessage(), reported ? QStringLiteral("Can't contact server.") : QStringLiteral("Ready"));
        QCOMPARE(m_backend->Count("GET", "/Res/A/a.png"), downloads);
    }

    void contentEntryThatIsNoPlainFileNameIsSkipped()
    {
        const QString cdn = m_backend->BaseUrl() + "/cdn";
        // The first icon would lead out of the image folder by its "../" parts. That entry alone
        // is dropped with a console line, and the good one after it is still stored.
        m_backend->SetRoute("GET", "/zel/ZEL/deploy",
            Route{200, catalogue(cdn, R"([{"id":1,"name":"x","icon":"../../../escape.png"},{"id":2,"name":"ok","icon":"k.png"}])")});
        m_backend->SetRoute("GET", "/cdn/Res/ok/k.png", Route{200, "k"});
        QVERIFY(WaitFor(m_service->UpdateContentAsync()));
        QCOMPARE(m_lines.size(), 1);
        QVERIFY(m_lines[0].startsWith("SaveBytes failed (IndexedDB/local): "));
        QCOMPARE(SettingData::Instance().ContentList->size(), size_t(1));
        // Hidden is needed to list .Ferolin, whose name begins with a dot. A file written into the
        // home itself would appear beside it.
        QCOMPARE(QDir(m_home->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            QStringList{".Ferolin"});
        QCOMPARE(m_backend->Count("GET", "/cdn/Res/x/..%2F..%2F..%2Fescape.png"), 0);
    }

    void imageLargerThanTheCapIsSkipped()
    {
        // The back end copies the large body before its headers go out; on a busy machine
        // that alone took longer than the short deadline.
        m_service = std::make_unique<DevHttpService>(RoomyTimeoutMs);
        const QString cdn = m_backend->BaseUrl() + "/cdn";
        m_backend->SetRoute("GET", "/zel/ZEL/deploy", Route{200, catalogue(cdn, R"([{"id":1,"name":"big","icon":"b.png"}])")});
        // One byte over the cap is the smallest body that must be refused.
        m_backend->SetRoute("GET", "/cdn/Res/big/b.png", Route{200, std::string(DevHttpService::MaxBodyBytes + 1, 'x')});
        QVERIFY(WaitFor(m_service->UpdateContentAsync()));
        QCOMPARE(m_lines.size(), 1);
        QVERIFY2(m_lines[0].contains("TooLarge: "), qPrintable(m_lines[0]));
        QVERIFY(SettingData::Instance().ContentList->empty());
    }

    // Two updates of the same service run at once, and each must build its own result. If they
    // shared one, entries could be doubled or lost, and the list would not end with exactly two.
    void overlappingUpdatesDoNotMix()
    {
        const QString cdn = m_backend->BaseUrl() + "/cdn";
        m_backend->SetRoute("GET", "/zel/ZEL/deploy",
            Route{200, catalogue(cdn, R"([{"id":1,"name":"a","icon":"1.png"},{"id":2,"name":"b","icon":"2.png"}])")});
        // The 30 ms delay of each image holds the first update open while the second is running.
        m_backend->SetRoute("GET", "/cdn/Res/a/1.png", Route{200, "1", "image/png", 30});
        m_backend->SetRoute("GET", "/cdn/Res/b/2.png", Route{200, "2", "image/png", 30});
        // QCoro tasks start when they are called, so both are under way before the first WaitFor.
        // They can be moved but not copied, hence the std::move.
        auto first = m_service->UpdateContentAsync();
        auto second = m_service->UpdateContentAsync();
        QVERIFY(WaitFor(std::move(first)));
        QVERIFY(WaitFor(std::move(second)));
        QCOMPARE(SettingData::Instance().ContentList->size(), size_t(2));
    }
};

// Gives the tests a QCoreApplication: an event loop for the network calls, but no window system.
QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
