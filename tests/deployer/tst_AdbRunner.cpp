/*
 * Tests how the deployer runs single adb commands and how AdbListing reads what adb prints. The
 * runner tests start the fake adb through a deployer, then compare the returned result, the calls
 * the fake recorded and the captured console lines. The parsing tests call AdbListing directly
 * with sample text and start no process. Slots ending in _data fill the rows for the slot of the
 * same name, which Qt Test runs once per row, fetching the columns by name.
 */
#include "Ferolin.Kavendrel/Services/AdbListing.h"
#include "tests/deployer/DeployerTestSupport.h"

#include <QTest>

using namespace KavendrelTest;
using Ferolin::Kavendrel::Services::AdbDeviceDeployer;
namespace AdbListing = Ferolin::Kavendrel::Services::AdbListing;

class TestAdbRunner : public QObject {
    Q_OBJECT

private slots:
    // The text form drops a leading "adb " and splits the rest as a Windows command line.
    void passesTheCommandText_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("prefix in capitals") << "ADB shell ls" << QStringList {"shell", "ls"};
        QTest::newRow("no prefix") << "shell ls" << QStringList {"shell", "ls"};
        // The prefix counts only with a blank after it, so "adbshell" stays whole as the first
        // argument. For the same reason a bare "adb" in the next row is passed on as an argument.
        QTest::newRow("prefix without space") << "adbshell ls" << QStringList {"adbshell", "ls"};
        QTest::newRow("only adb") << "adb" << QStringList {"adb"};
        // The quotes keep the blanks within one argument and are dropped, while backslashes that
        // stand before ordinary characters stay as they are.
        QTest::newRow("quoted path")
            << "adb push \"C:\\Users\\First Last\\a b.txt\" /sdcard/"
            << QStringList {"push", "C:\\Users\\First Last\\a b.txt", "/sdcard/"};
    }
    void passesTheCommandText()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, arguments);
        FakeAdb fake;
        MakeDeployer()->ExecuteAdbCommand(command);
        const auto calls = fake.Calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().Args, arguments);
    }

    void givesBothStreamsAndTheExitCode_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("quiet") << false;
        QTest::newRow("verbose") << true;
    }
    void givesBothStreamsAndTheExitCode()
    {
        QFETCH(bool, verbose);
        FakeAdb fake;
        // The fake answers a command that contains the given word with the listed streams and exit
        // code. The second entry gives no text at all, to show what verbose mode does with empty
        // streams.
        fake.SetScenario(QJsonObject {{"failures",
            QJsonArray {QJsonObject {{"contains", "both"}, {"stdout", "out text\n"}, {"stderr", "err text\n"}, {"exitCode", 3}},
                QJsonObject {{"contains", "silent"}, {"exitCode", 0}}}}});
        ConsoleCapture console;
        auto deployer = MakeDeployer(verbose);

        const auto result = deployer->ExecuteAdbCommand("adb both");
        QCOMPARE(result.Output, QStringLiteral("out text\n"));
        QCOMPARE(result.Error, QStringLiteral("err text\n"));
        // A command that ran and ended with code 3 counts as started but not as succeeded. A
        // missing program, tested below, differs in that Started is false.
        QVERIFY(result.Started);
        QCOMPARE(result.ExitCode, 3);
        QVERIFY(!result.Succeeded());
        deployer->ExecuteAdbCommand("adb silent");

        // Two commands ran, yet verbose mode prints two lines, both from the first: a stream
        // without text gets no heading. Quiet mode prints nothing even though the first command
        // failed; the caller has to look at the result.
        const QStringList expected = verbose ? QStringList {"Output:\nout text\n", "Error:\nerr text\n"} : QStringList {};
        QCOMPARE(console.Lines(), expected);
    }

    // Much output on both streams at once must not stall the child or the runner.
    void readsLargeOutputOnBothStreams()
    {
        FakeAdb fake;
        // 300 * 1024 is 307200 characters for each stream, more than a pipe commonly holds. A
        // runner that read one stream to its end before touching the other would leave the child
        // blocked on the full one.
        const QString big(300 * 1024, QLatin1Char('o'));
        const QString bigError(300 * 1024, QLatin1Char('e'));
        fake.SetScenario(QJsonObject {{"failures",
            QJsonArray {QJsonObject {{"contains", "flood"}, {"stdout", big}, {"stderr", bigError}, {"exitCode", 0}}}}});
        const auto result = MakeDeployer()->ExecuteAdbCommand("adb flood");
        QCOMPARE(result.Output.size(), big.size());
        QCOMPARE(result.Error.size(), bigError.size());
        QVERIFY(result.Succeeded());
    }

    void missingBridgeIsReportedPerCommand()
    {
        QTemporaryDir dir;
        ConsoleCapture console;
        // The temporary folder is empty, so the path names no program and the start itself fails.
        AdbDeviceDeployer deployer(dir.filePath("no-such-adb"), false);

        const auto result = deployer.ExecuteAdbCommand("adb devices");
        QVERIFY(!result.Started);
        QVERIFY(result.Output.isEmpty());
        QVERIFY(!result.Error.isEmpty());
        QCOMPARE(console.StartingWith("Error executing ADB command: ").size(), 1);

        console.Clear();
        QVERIFY(deployer.GetDevices().isEmpty());
        QCOMPARE(console.StartingWith("Error executing ADB command: ").size(), 1);

        console.Clear();
        QVERIFY(deployer.GetPackageList("SER1").isEmpty());
        // Two lines mean that the package list tries two commands and goes on to the second after
        // the first could not start. Clearing the capture before the call keeps the earlier
        // reports out of the count.
        QCOMPARE(console.StartingWith("Error executing ADB command: ").size(), 2);
        QCOMPARE(console.Lines().size(), 2);
    }

    // The fake refuses what the real bridge refuses, so the deployer's tests prove that
    // every per-device command names its headset.
    void fakeBridgeNeedsTheSerialWithTwoHeadsets()
    {
        FakeAdb fake;
        fake.SetScenario(Scenario({Headset("SER1", "aa:aa:aa:aa:aa:01"), Headset("SER2", "aa:aa:aa:aa:aa:02")}));
        auto deployer = MakeDeployer();
        // The argument form passes the list as given and adds no serial, so the fake has two
        // headsets to choose from and refuses with exit code 1.
        const auto unnamed = deployer->ExecuteAdbArguments({"shell", "echo", "hi"});
        QVERIFY(unnamed.Error.contains("more than one device/emulator"));
        QCOMPARE(unnamed.ExitCode, 1);
        const auto named = deployer->ExecuteAdbArguments({"-s", "SER2", "shell", "echo", "hi"});
        QCOMPARE(named.Output, QStringLiteral("hi\n"));
        QCOMPARE(fake.Calls().last().Device, QStringLiteral("SER2"));
    }

    void extractsFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // "<none>" for nothing
        const QString line = "SER123   device usb:1-1 product:alpha_one model:Alpha_One_Pro device:alpha transport_id:1";
        QTest::newRow("model") << line << "model:" << "Alpha_One_Pro";
        QTest::newRow("letter case of the key") << line << "MODEL:" << "Alpha_One_Pro";
        QTest::newRow("first occurrence") << "x device:a device:b" << "device:" << "a";
        QTest::newRow("at the end") << line << "transport_id:" << "1";
        QTest::newRow("missing") << "SER device usb:1" << "model:" << "<none>";
        // A blank right after the key means no value. The search must not run on and take
        // "device:beta" as the model.
        QTest::newRow("empty value") << "SER device model: device:beta" << "model:" << "<none>";
        QTest::newRow("empty at the end") << "SER device model:" << "model:" << "<none>";
    }
    void extractsFields()
    {
        QFETCH(QString, line);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // A missing field comes back as an empty optional, which value_or turns into the marker
        // used in the rows.
        QCOMPARE(AdbListing::TryExtractField(line, key).value_or("<none>"), value);
    }

    void parsesMacAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mac");
        // The address after "link/ether" is taken, not the broadcast address that follows "brd",
        // and its mixed letter case is kept.
        QTest::newRow("ip addr") << "3: wlan0: <UP> mtu 1500\n    link/ether 2C:26:17:aa:bb:cc brd ff:ff:ff:ff:ff:ff\n"
                                 << "2C:26:17:aa:bb:cc";
        QTest::newRow("several blanks") << "link/ether \t 2c:26:17:aa:bb:cc" << "2c:26:17:aa:bb:cc";
        QTest::newRow("no interface") << "Device \"wlan0\" does not exist." << "";
        QTest::newRow("letter case of the word counts") << "LINK/ETHER 2c:26:17:aa:bb:cc" << "";
        // Five pairs instead of six give empty text, the same answer as when no address is
        // present.
        QTest::newRow("too short") << "link/ether 2c:26:17:aa:bb" << "";
        QTest::newRow("nothing") << "" << "";
    }
    void parsesMacAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, mac);
        QCOMPARE(AdbListing::ParseMacAddress(text), mac);
    }
};

// Makes a main function with a core application and no GUI, so the tests run without a display.
// The moc file is included below because the Q_OBJECT class is declared in a source file, not in a
// header.
QTEST_GUILESS_MAIN(TestAdbRunner)
#include "tst_AdbRunner.moc"
