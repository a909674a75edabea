// The headless deployment end to end: the real executable with --deploy, in a temporary
// working directory and HOME, against the fake bridge and the loopback back end.

#include "tests/support/LoopbackBackend.h"
#include "tests/support/TestFiles.h"
#include "tests/support/fakeadb/FakeAdb.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

using KavendrelTest::FakeAdb;
using KavendrelTest::LoopbackBackend;

namespace {

struct Run {
    // Stays -1 when the process did not finish by itself within run()'s time limit and becomes -2
    // after a crash, so neither case can be mistaken for the codes 0 to 3 that the tests compare
    // with.
    int exitCode = -1;
    QStringList lines;
    QString out;
};

QJsonObject headset(const QString& serial, const QString& mac, const QString& model)
{
    QJsonObject d{{"serial", serial}, {"state", "device"}, {"fields", "usb:1-1 product:p model:" + model + " device:d"}};
    if (!mac.isEmpty())
        d["wlan0"] = mac;
    return d;
}


} // namespace

// Each test gets new folders, a new fake bridge and a new back end from init(), sets the scene
// with attach() or a scenario of its own, starts the executable through prepare(), and judges it
// from outside: by exit code, standard output, the bridge calls, the requests received and the
// files left in the deploy folder.
class TestHeadless : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<FakeAdb> m_adb;
    std::unique_ptr<LoopbackBackend> m_backend;

    QString settingsFile() const { return m_home->path() + "/.Ferolin/quick/setting.json"; }

    void useBackend(const QString& base)
    {
        QVERIFY(KavendrelTest::WriteFile(settingsFile(), ("{\"DevFlag\":true,\"DevServer\":\"" + base + "/dev\"}").toUtf8()));
    }

    void attach(const QJsonArray& devices) { m_adb->SetScenario(QJsonObject{{"devices", devices}}); }

    void prepare(QProcess& p, const QStringList& args)
    {
        p.setProgram(QStringLiteral(KAVENDREL_DESKTOP_EXE));
        p.setArguments(args);
        // Relative arguments such as --path=install resolve against this folder, where init() puts
        // install/init.json.
        p.setWorkingDirectory(m_work->path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home->path());
        env.insert("USERPROFILE", m_home->path());
        // The fake bridge is started by the executable, not by the test, so it learns its scenario
        // and log file through the inherited environment.
        env.insert("FAKEADB_SCENARIO", m_adb->ScenarioPath());
        env.insert("FAKEADB_LOG", m_adb->Folder() + "/calls.log");
        // adb takes its default device from this variable, so a value left in the developer's
        // shell could change which headset a command without -s reaches.
        env.remove("ANDROID_SERIAL");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM"); // the headless mode needs no display at all
        p.setProcessEnvironment(env);
    }

    Run run(const QStringList& args)
    {
        QProcess p;
        prepare(p, args);
        p.start();
        Run r;
        // Three minutes leave room for the 30 second limit of a hanging headset. The same branch
        // is taken if the program cannot be started, since waitForFinished() then returns false as
        // well.
        if (!p.waitForFinished(180'000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }

    // Keeps the lines that open with one of the known result words, in printed order, so the
    // expectations stay the same when --debug=true or a failed command adds other output.
    QStringList headlessLines(const Run& r) const
    {
        QStringList own;
        static const QRegularExpression mine("^(Register|Deployed|Deploy failed|Active device|Missing --path)");
        for (const QString& l : r.lines)
            if (mine.match(l).hasMatch())
                own << l;
        return own;
    }

    // Looks at calls of the form -s SERIAL COMMAND, with the command at index 2, and returns one
    // entry per matching call. Repeats are kept: two pushes to SER1 would give SER1 twice, so
    // comparing the list also checks the number and order of pushes.
    QStringList devicesOfCalls(const QString& firstArgAfterSerial) const
    {
        QStringList devices;
        for (const auto& call : m_adb->Calls())
            if (call.Args.size() > 2 && call.Args[0] == "-s" && call.Args[2] == firstArgAfterSerial)
                devices << call.Device;
        return devices;
    }

private slots:
    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        m_home = std::make_unique<QTemporaryDir>();
        m_adb = std::make_unique<FakeAdb>();
        FakeAdb::InstallInto(m_work->path());
        m_backend = std::make_unique<LoopbackBackend>();
        // The default answer, which shows up as Register X042 in the output; a test that needs
        // another id sets this route again before its run.
        m_backend->SetRoute("POST", "/dev/device", LoopbackBackend::Route{200, R"({"id":42,"key":"X42"})"});
        useBackend(m_backend->BaseUrl());
        QVERIFY(KavendrelTest::WriteFile(m_work->path() + "/install/init.json", "{}"));
    }
    void cleanup()
    {
        m_backend.reset();
        m_adb.reset();
        m_home.reset();
        m_work.reset();
    }

    void blankPath()
    {
        attach({headset("SER1", "aa:bb:cc:dd:ee:01", "Alpha")});
        const Run r = run({"--deploy", "--path=  ", "--debug=true"});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.lines, QStringList{"Missing --path=FilePath for headless deploy."});
        QVERIFY(m_adb->Calls().isEmpty());
    }

    void noHeadset_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("good settings") << QByteArray();
        QTest::newRow("broken settings: listing comes first") << QByteArray("{\"DevFlag\":");
    }
    void noHeadset()
    {
        QFETCH(QByteArray, settings);
        if (!settings.isEmpty())
            QVERIFY(KavendrelTest::WriteFile(settingsFile(), settings));
        attach({});
        const Run r = run({"--deploy", "--path=install", "--debug=true"});
        // In the broken row the code is still 3 and not the 1 that unreadable settings give in
        // failuresEndTheRun(), which shows that the settings do not matter while no headset is
        // listed.
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(headlessLines(r), QStringList{"Active device not found."});
    }

    void unreachableBackEnd()
    {
        // Port 0 lets the system choose a free port. The probe is destroyed when the lambda
        // returns, so the address handed out has lost its listener and connections to it are
        // refused.
        useBackend(QStringLiteral("http://127.0.0.1:%1").arg([] {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            return probe.serverPort();
        }()));
        attach({headset("SER1", "aa:bb:cc:dd:ee:01", "Alpha"), headset("SER2", "aa:bb:cc:dd:ee:02", "Beta")});
        const Run r = run({"--deploy", "--path=install"});
        // A failed registration does not change the exit code; it skips the deployment of that
        // headset, and the run still tries the next one.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(headlessLines(r), (QStringList{"Register Error.", "Register Error."}));
        QVERIFY(devicesOfCalls("push").isEmpty());
    }

    void registeredIdsAndResults_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected");
        // Ids are padded with zeros to three digits after the X: 42 gives X042 and 7 gives X007,
        // while 1234 is longer and stays whole.
        QTest::newRow("id 42") << R"({"id":42})" << "--path=install"
                               << QStringList{"Register X042", "Deployed aa:bb:cc:dd:ee:01-True."};
        QTest::newRow("id 1234") << R"({"id":1234})" << "--path=install"
                                 << QStringList{"Register X1234", "Deployed aa:bb:cc:dd:ee:01-True."};
        QTest::newRow("missing folder") << R"({"id":7})" << "--path=no-such-folder"
                                        << QStringList{"Register X007", "Deployed aa:bb:cc:dd:ee:01-False."};
        // The answer has status 200, yet the id 0 counts as a refusal.
        QTest::newRow("refused registration") << R"({"id":0})" << "--path=install" << QStringList{"Register Error."};
    }
    void registeredIdsAndResults()
    {
        QFETCH(QString, answer);
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        m_backend->SetRoute("POST", "/dev/device", LoopbackBackend::Route{200, answer.toStdString()});
        attach({headset("SER1", "aa:bb:cc:dd:ee:01", "Alpha_Pro")});
        const Run r = run({"--deploy", path});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(headlessLines(r), expected);
        // Registered quietly, by MAC address and model.
        const auto requests = m_backend->Requests();
        QCOMPARE(requests.size(), size_t(1));
        QVERIFY(requests[0].Body.find("\"mac\":\"aa:bb:cc:dd:ee:01\"") != std::string::npos);
        // The underscore in the listed model Alpha_Pro reaches the back end as a space.
        QVERIFY(requests[0].Body.find("\"brand\":\"Alpha Pro\"") != std::string::npos);
    }

    void failuresEndTheRun_data()
    {
        QTest::addColumn<QString>("brokenSettings");
        QTest::addColumn<QString>("obb");
        QTest::addColumn<QString>("message");
        QTest::newRow("broken settings") << "{\"DevFlag\":" << "" << "Deploy failed: The text is not valid JSON";
        // The %1 stays in the text until the test fills in the work folder, which does not exist
        // yet when the rows are built.
        QTest::newRow("expansion file without com.")
            << "" << "main.1.example.obb"
            << "Deploy failed: The expansion file '" + QDir::toNativeSeparators("%1/install/apk/main.1.example.obb")
                + "' does not name its package (no \"com.\" in its name).";
    }
    void failuresEndTheRun()
    {
        QFETCH(QString, brokenSettings);
        QFETCH(QString, obb);
        QFETCH(QString, message);
        if (!brokenSettings.isEmpty())
            QVERIFY(KavendrelTest::WriteFile(settingsFile(), brokenSettings.toUtf8()));
        if (!obb.isEmpty())
            QVERIFY(KavendrelTest::WriteFile(m_work->path() + "/install/apk/" + obb, "obb"));
        attach({headset("SER1", "aa:bb:cc:dd:ee:01", "Alpha"), headset("SER2", "aa:bb:cc:dd:ee:02", "Beta")});
        const Run r = run({"--deploy", "--path=install", "--debug=true"});
        QCOMPARE(r.exitCode, 1);
        const QStringList lines = headlessLines(r);
        // The record's name is the MAC address with hyphens for colons; neither kind of failure
        // may leave one.
        QVERIFY(!QFileInfo::exists(m_work->path() + "/install/deploy/aa-bb-cc-dd-ee-01.txt"));
        if (obb.isEmpty()) {
            // The settings are read before the first registration.
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(message), qPrintable(lines.join('\n')));
            return;
        }
        // The first headset is registered, its deployment ends the run, the second is never reached.
        const QString root = QFileInfo(m_work->path()).canonicalFilePath();
        // The canonical path is needed where the temporary folder is reached through a symbolic
        // link, because the message names the folder by its resolved path.
        QCOMPARE(lines, (QStringList{"Register X042", message.arg(root)}));
    }

    // An expansion file named as the package manager allows, "-" included, is deployed.
    void expansionFileWithAHyphen()
    {
        QVERIFY(KavendrelTest::WriteFile(m_work->path() + "/install/apk/main.1.com.my-game.obb", "obb"));
        attach({headset("SER1", "aa:bb:cc:dd:ee:01", "Alpha")});
        const Run r = run({"--deploy", "--path=install"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(headlessLines(r), (QStringList{"Register X042", "Deployed aa:bb:cc:dd:ee:01-True."}));
        // The package name is the part of the file name from com. up to .obb, so
        // main.1.com.my-game.obb must go to a folder named com.my-game; endsWith() compares the
        // call's last argument.
        bool pushed = false;
        for (const auto& call : m_adb->Calls())
            pushed |= call.Args.endsWith("/sdcard/Android/obb/com.my-game");
        QVERIFY(pushed);
    }

    void defaultFolderIsTheDataFolder()
    {
        QVERIFY(KavendrelTest::WriteFile(m_home->path() + "/.Ferolin/init.json", "{}"));
        attach({headset("SER1", "aa:bb:cc:dd:ee:01", "Alpha")});
        // Without --path the files come from .Ferolin in the home folder, and the deploy record is
        // written there too.
        const Run r = run({"--deploy"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(headlessLines(r).last(), QStringLiteral("Deployed aa:bb:cc:dd:ee:01-True."));
        QVERIFY(QFileInfo::exists(m_home->path() + "/.Ferolin/deploy/aa-bb-cc-dd-ee-01.txt"));
        bool pushed = false;
        for (const auto& call : m_adb->Calls())
            pushed |= call.Args.contains(m_home->path() + "/.Ferolin/init.json");
        QVERIFY(pushed);
    }

    void everyHeadsetInListingOrder()
    {
        // SER2 is listed first so that an order sorted by serial number or MAC address would fail
        // the comparisons.
        attach({headset("SER2", "aa:bb:cc:dd:ee:02", "Beta"), headset("SER1", "aa:bb:cc:dd:ee:01", "Alpha")});
        const Run r = run({"--deploy", "--path=install"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(headlessLines(r), (QStringList{"Register X042", "Deployed aa:bb:cc:dd:ee:02-True.", "Register X042",
                                       "Deployed aa:bb:cc:dd:ee:01-True."}));
        QCOMPARE(devicesOfCalls("push"), (QStringList{"SER2", "SER1"}));
        const auto requests = m_backend->Requests();
        QCOMPARE(requests.size(), size_t(2));
        QVERIFY(requests[0].Body.find("aa:bb:cc:dd:ee:02") != std::string::npos);
        QVERIFY(requests[1].Body.find("aa:bb:cc:dd:ee:01") != std::string::npos);
        QVERIFY(QFileInfo::exists(m_work->path() + "/install/deploy/aa-bb-cc-dd-ee-01.txt"));
        QVERIFY(QFileInfo::exists(m_work->path() + "/install/deploy/aa-bb-cc-dd-ee-02.txt"));
    }

    // A headset that stops answering fails at the command's time limit (30 seconds for a
    // folder on the headset) and the run goes on with the next headset.
    void hangingHeadsetEndsAtTheTimeLimit()
    {
        // Only a command for SER1 that contains mkdir hangs; the same command for SER2 goes
        // through.
        m_adb->SetScenario(QJsonObject{
            {"devices", QJsonArray{headset("SER1", "aa:bb:cc:dd:ee:01", "Alpha"), headset("SER2", "aa:bb:cc:dd:ee:02", "Beta")}},
            {"failures", QJsonArray{QJsonObject{{"serial", "SER1"}, {"contains", "mkdir"}, {"hang", true}}}}});
        const Run r = run({"--deploy", "--path=install"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(headlessLines(r), (QStringList{"Register X042", "Deployed aa:bb:cc:dd:ee:01-False.", "Register X042",
                                       "Deployed aa:bb:cc:dd:ee:02-True."}));
        QVERIFY2(r.lines.contains("Command timed out: adb -s SER1 shell mkdir -p /sdcard/.Ferolin/Contents (it did not "
                                  "end within 30 seconds and was stopped)"),
            qPrintable(r.out));
        QVERIFY(!QFileInfo::exists(m_work->path() + "/install/deploy/aa-bb-cc-dd-ee-01.txt"));
        QVERIFY(QFileInfo::exists(m_work->path() + "/install/deploy/aa-bb-cc-dd-ee-02.txt"));
        // The folder is created before the files are pushed, so SER1 gets no push after its
        // timeout.
        QCOMPARE(devicesOfCalls("push"), QStringList{"SER2"});
    }

    // A script reads each line as it is printed, and a run that is killed keeps every line
    // it printed: the push hangs, so the run is still going when "Register X042" is read.
    void linesReachAPipeBeforeTheRunEnds()
    {
        m_adb->SetScenario(QJsonObject{{"devices", QJsonArray{headset("SER1", "aa:bb:cc:dd:ee:01", "Alpha")}},
            {"failures", QJsonArray{QJsonObject{{"contains", "push"}, {"hang", true}}}}});
        QProcess p;
        prepare(p, {"--deploy", "--path=install"});
        p.start();
        QVERIFY(p.waitForStarted());
        QString seen;
        QDeadlineTimer deadline(60'000);
        // Ends on the first of three events: the line has arrived, the process has stopped, or 60
        // seconds are over. Waiting one second at a time lets the last two be checked even when no
        // output comes.
        while (!seen.contains("Register X042\n") && p.state() == QProcess::Running && !deadline.hasExpired()) {
            p.waitForReadyRead(1000);
            seen += QString::fromUtf8(p.readAllStandardOutput());
        }
        QVERIFY2(seen.contains("Register X042\n"), qPrintable(seen));
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY(!seen.contains("Deployed "));
        p.kill();
        QVERIFY(p.waitForFinished(60'000));
        seen += QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY(seen.contains("Register X042\n"));
    }

    void verboseLinesOnlyWithDebug()
    {
        attach({headset("SER1", "aa:bb:cc:dd:ee:01", "Alpha")});
        const Run quiet = run({"--deploy", "--path=install"});
        QVERIFY(!quiet.out.contains("Output:"));
        // Without the record from the quiet run the next run deploys again; left in place, it
        // would make that run skip the headset as already deployed, which is what the third run
        // shows.
        QDir(m_work->path() + "/install/deploy").removeRecursively();
        // Standard input is a pipe here: the closing key wait is skipped, the run ends.
        const Run verbose = run({"--deploy", "--path=install", "--debug=true"});
        QCOMPARE(verbose.exitCode, 0);
        QVERIFY(verbose.out.contains("Output:\n"));
        const Run again = run({"--deploy", "--path=install", "--debug=true"});
        QVERIFY(again.out.contains("Device aa:bb:cc:dd:ee:01 already deployed."));
    }
};

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
