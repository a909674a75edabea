#include "tests/deployer/DeployerTestSupport.h"

#include <QLocale>
#include <QTest>

using namespace KavendrelTest;
using Ferolin::Kavendrel::Services::AdbDeviceInfo;

Q_DECLARE_METATYPE(QList<AdbDeviceInfo>)

namespace {
const QString Heading = QStringLiteral("List of devices attached\n");
const QString MacA = QStringLiteral("2c:26:17:00:00:0a");
const QString MacB = QStringLiteral("2c:26:17:00:00:0b");

QJsonObject package(const QString& name, const QJsonObject& extra = {})
{
    QJsonObject p = extra;
    p.insert("name", name);
    p.insert("path", "/data/app/~~Qm9vdA==/" + name + "-YmF6==/base.apk");
    return p;
}
}

class TestDeviceListing : public QObject {
    Q_OBJECT

private slots:
    // Listings as bridges print them. SERA and SERB answer with a MAC address, SERC has no wlan0.
    void parsesTheListing_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("daemon");
        QTest::addColumn<QList<AdbDeviceInfo>>("devices");

        QTest::newRow("fields")
            << Heading + "SERA   device usb:1-1 product:alpha_one model:Alpha_One_Pro device:alpha transport_id:1\n\n"
            << "" << QList<AdbDeviceInfo> {{"SERA", "Alpha One Pro", MacA}};
        QTest::newRow("model falls back to device, then product, then serial")
            << Heading + "SERA device usb:1 model: device:beta_x\nSERB device product:gamma_y\nSERC device usb:3\n"
            << "" << QList<AdbDeviceInfo> {{"SERA", "beta x", MacA}, {"SERB", "gamma y", MacB}, {"SERC", "SERC", ""}};
        QTest::newRow("unauthorized and offline rows in any letter case")
            << Heading + "SERX unauthorized usb:1 transport_id:4\nSERY OFFLINE\nSERA device model:A\nSERZ device model:Unauthorized_Kit\n"
            << "" << QList<AdbDeviceInfo> {{"SERA", "A", MacA}};
        QTest::newRow("no permissions row")
            << Heading + "SERC no permissions (missing udev rules? user is in the plugdev group); see "
                         "[http://developer.android.com/tools/device.html] usb:1-4 transport_id:3\n"
            << "" << QList<AdbDeviceInfo> {{"SERC", "SERC", ""}};
        QTest::newRow("CR LF, no final line end, blanks and tabs")
            << "List of devices attached\r\nSERA      device \t usb:1  model:A_1\r\n\r\nSERB\tdevice model:B"
            << "" << QList<AdbDeviceInfo> {{"SERA", "A 1", MacA}, {"SERB", "B", MacB}};
        QTest::newRow("daemon start-up lines before the heading")
            << Heading + "SERA device model:A\n" << "stdout" << QList<AdbDeviceInfo> {{"SERA", "A", MacA}};
        QTest::newRow("daemon start-up lines on the error stream")
            << Heading + "SERA device model:A\n" << "stderr" << QList<AdbDeviceInfo> {{"SERA", "A", MacA}};
        QTest::newRow("heading only") << Heading + "\n" << "" << QList<AdbDeviceInfo> {};
        QTest::newRow("nothing") << "" << "" << QList<AdbDeviceInfo> {};
    }
    void parsesTheListing()
    {
        QFETCH(QString, listing);
        QFETCH(QString, daemon);
        QFETCH(QList<AdbDeviceInfo>, devices);
        FakeAdb fake;
        QJsonObject scenario = Scenario({Headset("SERA", MacA), Headset("SERB", MacB), Headset("SERC", "")});
        scenario.insert("devicesOutput", listing);
        if (!daemon.isEmpty())
            scenario.insert("daemonStartup", daemon);
        fake.SetScenario(scenario);
        QCOMPARE(MakeDeployer()->GetDevices(), devices);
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
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].Args, (QStringList {"devices", "-l"}));
        QCOMPARE(calls[1].Args, (QStringList {"-s", "SERA", "shell", "ip", "addr", "show", "wlan0"}));
        QCOMPARE(calls[2].Args, (QStringList {"-s", "SERB", "shell", "ip", "addr", "show", "wlan0"}));
    }

    void listsPackagesWithVersions()
    {
        FakeAdb fake;
        QJsonObject headset = Headset("SERA", MacA);
        headset.insert("packages",
            QJsonArray {package("com.example.app", {{"versionName", "2.1.0"}, {"versionCode", "7"}}),
                package("com.example.code", {{"versionCode", "42"}}), package("com.example.none"),
                package("com.example.spaced", {{"dumpsys", "Packages:\n    VERSIONNAME =  3.0 \n"}})});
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
            QCOMPARE(call.Device, QStringLiteral("SERA"));
            if (call.Args.contains("dumpsys")) {
                QCOMPARE(call.Shell.size(), 1);
                QCOMPARE(call.Shell.first().mid(0, 2), (QStringList {"dumpsys", "package"}));
                dumped.append(call.Shell.first().value(2));
            }
        }
        QCOMPARE(dumped, (QStringList {"com.example.app", "com.example.code", "com.example.none", "com.example.spaced"}));
    }

    void fallsBackToAllPackages_data()
    {
        QTest::addColumn<QString>("thirdParty");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<int>("calls");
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
        QCOMPARE(log.size(), calls);
        QCOMPARE(log[0].Shell, (QList<QStringList> {{"pm", "list", "packages", "-3", "-f"}}));
        QCOMPARE(log[1].Shell, (QList<QStringList> {{"pm", "list", "packages", "-f"}}));
    }

    // The culture's order, not the order of code points, which puts capitals first.
    void sortsByTheCulture()
    {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        FakeAdb fake;
        QJsonObject headset = Headset("SERA", MacA);
        headset.insert("packages",
            QJsonArray {package("com.Zeta", {{"versionCode", "1"}}), package("com.beta", {{"versionCode", "1"}}),
                package("com.alpha", {{"versionCode", "1"}}), package("com.Beta.x", {{"versionCode", "1"}})});
        fake.SetScenario(Scenario({headset}));
        const QStringList packages = MakeDeployer()->GetPackageList("SERA");
        QLocale::setDefault(previous);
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

QTEST_GUILESS_MAIN(TestDeviceListing)
#include "tst_DeviceListing.moc"
