/*
 * Checks how the deployer lists headsets and their installed packages, with a scripted fake bridge
 * answering in place of real headsets. Each test describes the attached headsets as a JSON
 * scenario, gives it to the fake, and only then asks a fresh deployer for its list. The result is
 * compared whole, so order and missing or extra entries count too. Where the result alone would
 * not prove the behaviour, the tests also read the fake's log of calls or the captured console
 * lines.
 */
#include "tests/deployer/DeployerTestSupport.h"

#include <QLocale>
#include <QTest>

using namespace KavendrelTest;
using Ferolin::Kavendrel::Services::AdbDeviceInfo;
using Ferolin::Kavendrel::Services::AdbTimeLimits;
using namespace std::chrono_literals;

// Test columns and QFETCH find a type through its meta-type, so the list has to be declared before
// its first use below. The macro must stand at global scope, not inside a namespace.
Q_DECLARE_METATYPE(QList<AdbDeviceInfo>)

namespace {
// Ends with its own line feed, so that rows can be appended to it directly.
const QString Heading = QStringLiteral("List of devices attached\n");
const QString MacA = QStringLiteral("2c:26:17:00:00:0a");
const QString MacB = QStringLiteral("2c:26:17:00:00:0b");
const QString MacW = QStringLiteral("2c:26:17:00:00:0c");
// A serial with a blank and brackets inside. Cut at the first blank, it would no longer name the
// headset in the scenario and no MAC address would come back.
const QString Wireless = QStringLiteral("adb-2G0YC5ZG2V0B6Z-CDdefg (2)._adb-tls-connect._tcp");

// The name and path are inserted after the extra keys are copied, so they win over the same keys
// in extra. The path contains "==" twice: where a path and a name are joined by "=", only the last
// "=" separates them.
QJsonObject package(const QString& name, const QJsonObject& extra = {})
{
    QJsonObject p = extra;
    p.insert("name", name);
    p.insert("path", "/data/app/~~Qm9vdA==/" + name + "-YmF6==/base.apk");
    return p;
}
}

// Each private slot is a test run by Qt Test. A slot whose name ends in "_data" fills the table
// for the slot of the same name, which then runs once for each row.
class TestDeviceListing : public QObject {
    Q_OBJECT

private slots:
    // Listings as bridges print them, notices and odd lines included. Only rows in the state
    // "device" are headsets; each one's serial, blanks and all, must reach "-s" whole, which
    // the MAC address proves: SERA, SERB and the wireless one answer with theirs, SERC has
    // no wlan0, and the fake knows no other headset.
    void parsesTheListing_data()
    {
        QTest::addColumn<QString>("listing");
        // Empty, or the name of the stream that the scenario's "daemonStartup" key is set to.
        QTest::addColumn<QString>("daemon");
        QTest::addColumn<QList<AdbDeviceInfo>>("devices");

        // The model wins over product and device, and its underscores become blanks:
        // "Alpha_One_Pro" is listed as "Alpha One Pro".
        QTest::newRow("fields")
            << Heading + "SERA   device usb:1-1 product:alpha_one model:Alpha_One_Pro device:alpha transport_id:1\n\n"
            << "" << QList<AdbDeviceInfo> {{"SERA", "Alpha One Pro", MacA}};
        // SERA has a model field with nothing in it, which counts as no model, so "beta_x" is
        // used. SERB has only a product, and SERC has none of the three and is named by its
        // serial.
        QTest::newRow("model falls back to device, then product, then serial")
            << Heading + "SERA device usb:1 model: device:beta_x\nSERB device product:gamma_y\nSERC device usb:3\n"
            << "" << QList<AdbDeviceInfo> {{"SERA", "beta x", MacA}, {"SERB", "gamma y", MacB}, {"SERC", "SERC", ""}};
        QTest::newRow("short form with tabs")
            << Heading + "SERA\tdevice\nSERB\tunauthorized\nSERC\tdevice\n\n"
            << "" << QList<AdbDeviceInfo> {{"SERA", "SERA", MacA}, {"SERC", "SERC", ""}};
        // SERZ is in the state "device" and is still left out, because the word counts anywhere in
        // the row, here in the model and with a capital letter.
        QTest::newRow("unauthorized and offline anywhere, in any letter case")
            << Heading + "SERX unauthorized usb:1 transport_id:4\nSERY OFFLINE\nSERA device model:A\nSERZ device model:Unauthorized_Kit\n"
            << "" << QList<AdbDeviceInfo> {{"SERA", "A", MacA}};
        // The row of SER12 has a state of several words and "device" inside its link, so finding
        // those letters somewhere in a row does not make it a headset.
        QTest::newRow("every state but device")
            << Heading + "SER1 offline\nSER2 bootloader\nSER3 recovery usb:1-2\nSER4 rescue\nSER5 sideload\n"
                         "SER6 unauthorized usb:1-3 transport_id:6\nSER7 authorizing\nSER8 connecting\nSER9 host\n"
                         "SER10 detached\nSER11 unknown\n"
                         "SER12 no permissions (missing udev rules? user is in the plugdev group); see "
                         "[http://developer.android.com/tools/device.html] usb:1-4 transport_id:3\n"
                         "???????????? no permissions\nSERA device usb:1-1 model:A transport_id:9\n"
            << "" << QList<AdbDeviceInfo> {{"SERA", "A", MacA}};
        // The second word of the first row is "(2)", so the state cannot be taken by counting
        // words. The serial in the last row has a colon, like the fields after the state, but must
        // stay the serial; that headset is listed although no MAC address is found for it.
        QTest::newRow("wireless debugging, blanks in the serial")
            << Heading + Wireless + " device product:eureka model:Quest_3 device:eureka transport_id:5\n"
                         "adb-2G0YC5ZG2V0B6Z-9sqP1a._adb-tls-connect._tcp\toffline\n"
                         "192.168.1.23:5555      device product:eureka model:Quest_Pro device:seacliff transport_id:6\n"
            << "" << QList<AdbDeviceInfo> {{Wireless, "Quest 3", MacW}, {"192.168.1.23:5555", "Quest Pro", ""}};
        // The carriage return must not stay on the last field, or "A_1" would not give "A 1".
        // SERB's row ends with the text, without a line end.
        QTest::newRow("CR LF, no final line end, blanks and tabs")
            << "List of devices attached\r\nSERA      device \t usb:1  model:A_1\r\n\r\nSERB\tdevice model:B"
            << "" << QList<AdbDeviceInfo> {{"SERA", "A 1", MacA}, {"SERB", "B", MacB}};
        QTest::newRow("daemon start-up lines before the heading")
            << Heading + "SERA device model:A\n" << "stdout" << QList<AdbDeviceInfo> {{"SERA", "A", MacA}};
        QTest::newRow("daemon start-up lines on the error stream")
            << Heading + "SERA device model:A\n" << "stderr" << QList<AdbDeviceInfo> {{"SERA", "A", MacA}};
        // The heading has a blank after it here, so an exact match with the usual heading would
        // miss it.
        QTest::newRow("older daemon start-up lines")
            << "* daemon not running. starting it now on port 5037 *\r\n* daemon started successfully *\r\n"
               "List of devices attached \r\nSERB\tdevice\r\n\r\n"
            << "" << QList<AdbDeviceInfo> {{"SERB", "SERB", MacB}};
        QTest::newRow("server of another version, before the heading")
            << "adb server version (41) doesn't match this client (39); killing...\n* daemon started successfully\n"
               + Heading + "SERA device product:a model:A device:a transport_id:2\n"
            << "" << QList<AdbDeviceInfo> {{"SERA", "A", MacA}};
        // SERA must be found even though no heading comes first, so rows cannot be made to depend
        // on having seen one.
        QTest::newRow("notices after the heading, no heading at all")
            << "adb server version (41) doesn't match this client (39); killing...\n"
               "adb server is out of date.  killing...\n* daemon started successfully *\nSERA\tdevice\n"
            << "" << QList<AdbDeviceInfo> {{"SERA", "SERA", MacA}};
        // "this device is not a row" has "device" as its second word, just where a short row has
        // its state. What tells it from a row is the text that follows, which is not made of
        // "key:value" fields.
        QTest::newRow("garbage lines")
            << Heading + "error: protocol fault (couldn't read status): Connection reset by peer\n"
                         "- waiting for device -\ngarbage\nthis device is not a row\n"
                         "cannot connect to daemon at tcp:5037: Connection refused\nSERB device model:B\n"
            << "" << QList<AdbDeviceInfo> {{"SERB", "B", MacB}};
        QTest::newRow("heading only") << Heading + "\n" << "" << QList<AdbDeviceInfo> {};
        QTest::newRow("nothing") << "" << "" << QList<AdbDeviceInfo> {};
    }
    void parsesTheListing()
    {
        QFETCH(QString, listing);
        QFETCH(QString, daemon);
        QFETCH(QList<AdbDeviceInfo>, devices);
        FakeAdb fake;
        QJsonObject scenario = Scenario({Headset("SERA", MacA), Headset("SERB", MacB), Headset("SERC", ""), Headset(Wireless, MacW)});
        scenario.insert("devicesOutput", listing);
        if (!daemon.isEmpty())
            scenario.insert("daemonStartup", daemon);
        fake.SetScenario(scenario);
        QCOMPARE(MakeDeployer()->GetDevices(), devices);
    }

    // A bridge that hangs ends the headset poll at the listing's limit with no headset; a
    // headset that hangs "ip addr" is listed without its MAC address, the others with theirs.
    void headsetPollEndsWhenTheBridgeHangs()
    {
        FakeAdb fake;
        QJsonObject scenario = Scenario({Headset("SERA", MacA), Headset("SERB", MacB)});
        // The text "devices" picks out the listing call, so the poll stops before a serial is
        // known.
        scenario.insert("failures", QJsonArray {QJsonObject {{"contains", "devices"}, {"hang", true}}});
        fake.SetScenario(scenario);
        auto deployer = MakeDeployer();
        AdbTimeLimits limits;
        limits.Listing = 500ms; // the listing is the first call: nothing else has to fit in it
        limits.Query = 4s;
        deployer->SetTimeLimits(limits);
        ConsoleCapture console;
        QCOMPARE(deployer->GetDevices(), QList<AdbDeviceInfo> {});
        // The limit of 500 ms is printed as 0.5 seconds. Comparing all the lines shows that
        // nothing else was reported after the listing was stopped.
        QCOMPARE(console.Lines(),
            QStringList {"Command timed out: adb devices -l (it did not end within 0.5 seconds and was stopped)"});

        // Replaces the earlier failure instead of adding to it, so the listing answers again and
        // only SERA's address query hangs.
        scenario.insert("failures", QJsonArray {QJsonObject {{"serial", "SERA"}, {"contains", "ip addr"}, {"hang", true}}});
        fake.SetScenario(scenario);
        limits.Listing = 20s;
        deployer->SetTimeLimits(limits);
        // Without this the line from the first poll would still be there and the exact comparison
        // below would fail.
        console.Clear();
        // The extra brackets keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(deployer->GetDevices(), (QList<AdbDeviceInfo> {{"SERA", "Quest 3", ""}, {"SERB", "Quest 3", MacB}}));
        QCOMPARE(console.Lines(),
            QStringList {"Command timed out: adb -s SERA shell ip addr show wlan0 (it did not end within 4 seconds and was "
                         "stopped)"});
    }

    // A headset that hangs ends the package listing: a package list that does not come
    // gives no packages, a version that does not come gives "unknown" for that package and
    // the ones after it, which are not asked.
    void packageListingEndsWhenTheHeadsetHangs_data()
    {
        QTest::addColumn<QString>("hangs");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QStringList>("dumped");
        QTest::addColumn<QString>("line");
        // The text includes "-3", so it matches the third-party list but not the list of all
        // packages, which would answer if it were asked.
        QTest::newRow("package list") << "pm list packages -3" << QStringList {} << QStringList {}
                                      << "Command timed out: adb -s SERA shell pm list packages -3 -f (it did not end "
                                         "within 4 seconds and was stopped)";
        // com.example.a answers with 1.0, com.example.b hangs, and com.example.c stays "unknown"
        // although the scenario has 3.0 for it. The dumped column therefore ends at com.example.b.
        QTest::newRow("version") << "dumpsys package 'com.example.b'"
                                 << QStringList {"com.example.a:1.0", "com.example.b:unknown", "com.example.c:unknown"}
                                 << QStringList {"com.example.a", "com.example.b"}
                                 << "Command timed out: adb -s SERA shell dumpsys package 'com.example.b' (it did not "
                                    "end within 4 seconds and was stopped)";
    }
    void packageListingEndsWhenTheHeadsetHangs()
    {
        QFETCH(QString, hangs);
        QFETCH(QStringList, packages);
        QFETCH(QStringList, dumped);
        QFETCH(QString, line);
        FakeAdb fake;
        QJsonObject headset = Headset("SERA", MacA);
        headset.insert("packages",
            QJsonArray {package("com.example.a", {{"versionName", "1.0"}}), package("com.example.b", {{"versionName", "2.0"}}),
                package("com.example.c", {{"versionName", "3.0"}})});
        QJsonObject scenario = Scenario({headset});
        scenario.insert("failures", QJsonArray {QJsonObject {{"contains", hangs}, {"hang", true}}});
        fake.SetScenario(scenario);
        auto deployer = MakeDeployer();
        AdbTimeLimits limits;
        limits.Query = 4s;
        deployer->SetTimeLimits(limits);
        ConsoleCapture console;
        QCOMPARE(deployer->GetPackageList("SERA"), packages);
        // Looks for one line among any others; if it is missing, the failure message shows
        // everything that was captured.
        QVERIFY2(console.Has(line), qPrintable(console.Lines().join('\n')));
        QStringList asked;
        for (const auto& call : fake.Calls()) {
            if (call.Args.contains("dumpsys"))
                asked.append(call.Shell.first().value(2));
            // A list that timed out is not a blank list: only a blank one leads to the call for
            // all packages, and a hanging headset must not be asked again.
            QVERIFY(!call.Args.join(' ').endsWith("pm list packages -f"));
        }
        QCOMPARE(asked, dumped);
    }

    // Each headset is asked for its own MAC address.
    void asksEveryHeadsetForItsOwnMac()
    {
        FakeAdb fake;
        QJsonObject scenario = Scenario({Headset("SERA", MacA), Headset("SERB", MacB)});
        scenario.insert("crlf", true);
        fake.SetScenario(scenario);

        const auto devices = MakeDeployer()->GetDevices();
        QCOMPARE(devices,
            (QList<AdbDeviceInfo> {{"SERA", "Quest 3", MacA}, {"SERB", "Quest 3", MacB}}));
        const auto calls = fake.Calls();
        // One listing plus one address query for each of the two headsets, in the order of the
        // listing.
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].Args, (QStringList {"devices", "-l"}));
        QCOMPARE(calls[1].Args, (QStringList {"-s", "SERA", "shell", "ip", "addr", "show", "wlan0"}));
        QCOMPARE(calls[2].Args, (QStringList {"-s", "SERB", "shell", "ip", "addr", "show", "wlan0"}));
    }

    // The version is the versionName, else the versionCode, else "unknown", as the first three
    // packages show in turn.
    void listsPackagesWithVersions()
    {
        FakeAdb fake;
        QJsonObject headset = Headset("SERA", MacA);
        // com.example.spaced gives its dump as raw text: the key is in capitals and blanks
        // surround both the "=" and the value, yet the version must come out as "3.0".
        headset.insert("packages",
            QJsonArray {package("com.example.app", {{"versionName", "2.1.0"}, {"versionCode", "7"}}),
                package("com.example.code", {{"versionCode", "42"}}), package("com.example.none"),
                package("com.example.spaced", {{"dumpsys", "Packages:\n    VERSIONNAME =  3.0 \n"}})});
        // Rough forms of a package line. The first path contains "=" itself, so the name follows
        // the last one. The prefix may be missing or in capitals, com.example.app comes twice but
        // is listed once, and a line with only blanks after the "=" gives no package.
        headset.insert("pmList3",
            "package:/data/app/~~a1b2==/com.example.app-c3d4==/base.apk=com.example.app\r\n"
            "\r\n"
            "package:com.example.code\n"
            "PACKAGE:/data/app/com.example.none-1/base.apk=com.example.none\n"
            "  package:/data/app/x/base.apk=com.example.app  \n"
            "com.example.spaced\n"
            "package:/data/app/y/base.apk=   \n");
        fake.SetScenario(Scenario({headset, Headset("SERB", MacB)}));

        const QStringList packages = MakeDeployer()->GetPackageList("SERA");
        QCOMPARE(packages,
            (QStringList {"com.example.app:2.1.0", "com.example.code:42", "com.example.none:unknown",
                "com.example.spaced:3.0"}));

        QStringList dumped;
        for (const auto& call : fake.Calls()) {
            // Holds for the whole log, so SERB, though attached, was not asked for anything.
            QCOMPARE(call.Device, QStringLiteral("SERA"));
            if (call.Args.contains("dumpsys")) {
                QCOMPARE(call.Shell.size(), 1);
                QCOMPARE(call.Shell.first().mid(0, 2), (QStringList {"dumpsys", "package"}));
                dumped.append(call.Shell.first().value(2));
            }
        }
        // Four dumps for four names: the repeated com.example.app is asked for its version only
        // once.
        QCOMPARE(dumped, (QStringList {"com.example.app", "com.example.code", "com.example.none", "com.example.spaced"}));
    }

    void fallsBackToAllPackages_data()
    {
        QTest::addColumn<QString>("thirdParty");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<int>("calls");
        // Blanks and line ends alone count as an empty list. The three calls are the two lists and
        // one version query for com.sys; with both lists blank, the version query falls away and
        // two remain.
        QTest::newRow("third-party list blank") << " \r\n " << "package:/system/app/S/S.apk=com.sys\n"
                                                << QStringList {"com.sys:unknown"} << 3;
        QTest::newRow("both blank") << "" << "\n" << QStringList {} << 2;
    }
    void fallsBackToAllPackages()
    {
        QFETCH(QString, thirdParty);
        QFETCH(QString, all);
        QFETCH(QStringList, packages);
        QFETCH(int, calls);
        FakeAdb fake;
        QJsonObject headset = Headset("SERA", MacA);
        headset.insert("pmList3", thirdParty);
        headset.insert("pmListAll", all);
        fake.SetScenario(Scenario({headset}));
        QCOMPARE(MakeDeployer()->GetPackageList("SERA"), packages);
        const auto log = fake.Calls();
        // A failed comparison leaves the test, so the two entries read below are sure to exist.
        QCOMPARE(log.size(), calls);
        QCOMPARE(log[0].Shell, (QList<QStringList> {{"pm", "list", "packages", "-3", "-f"}}));
        QCOMPARE(log[1].Shell, (QList<QStringList> {{"pm", "list", "packages", "-f"}}));
    }

    // The culture's order, not the order of code points, which puts capitals first.
    void sortsByTheCulture()
    {
        // A default-constructed QLocale takes the current default, which is kept here to be put
        // back.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        FakeAdb fake;
        QJsonObject headset = Headset("SERA", MacA);
        headset.insert("packages",
            QJsonArray {package("com.Zeta", {{"versionCode", "1"}}), package("com.beta", {{"versionCode", "1"}}),
                package("com.alpha", {{"versionCode", "1"}}), package("com.Beta.x", {{"versionCode", "1"}})});
        fake.SetScenario(Scenario({headset}));
        const QStringList packages = MakeDeployer()->GetPackageList("SERA");
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the changed locale to the tests that follow.
        QLocale::setDefault(previous);
        // By code points the order would be com.Beta.x, com.Zeta, com.alpha, com.beta.
        QCOMPARE(packages, (QStringList {"com.alpha:1", "com.beta:1", "com.Beta.x:1", "com.Zeta:1"}));
    }

    // The installed packages of the headset asked for, not of another one attached.
    void listsTheNamedHeadset()
    {
        FakeAdb fake;
        QJsonObject a = Headset("SERA", MacA);
        a.insert("packages", QJsonArray {package("com.only.a", {{"versionName", "1.0"}})});
        QJsonObject b = Headset("SERB", MacB);
        b.insert("packages", QJsonArray {package("com.only.b", {{"versionName", "2.0"}})});
        fake.SetScenario(Scenario({a, b}));
        QCOMPARE(MakeDeployer()->GetPackageList("SERB"), (QStringList {"com.only.b:2.0"}));
    }
};

// Supplies main with a QCoreApplication, so the tests run without a display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceListing)
#include "tst_DeviceListing.moc"
