/*
 * Runs AdbDeviceDeployer against a fake adb executable and checks what reached it, what was
 * printed and what was left on disk. A typical test hands FakeAdb a scenario, fills a temporary
 * installation folder, calls Deploy and turns the recorded calls into short texts with describe().
 * Where the order of calls is a rule, the texts are taken from the front and compared as they
 * stand; where it follows a folder listing, they are sorted or grouped first. The marker in the
 * folder's "deploy" directory ties runs together: it is there after a complete deployment, makes
 * the next one send nothing, and must be absent after a failure.
 */
#include "tests/deployer/DeployerTestSupport.h"

#include "Ferolin.Kavendrel/Services/DeployException.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OpenFileLimit.h"

#include <QDateTime>
#include <QLocale>
#include <QScopeGuard>
#include <QTest>
#include <QtConcurrent>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace KavendrelTest;
using Ferolin::Kavendrel::Services::AdbDeviceDeployer;
using Ferolin::Kavendrel::Services::DeployException;
using Ferolin::Kavendrel::Services::ConsoleProgress;
using namespace std::chrono_literals;

namespace {

const QString Serial = QStringLiteral("SER1");
const QString Mac = QStringLiteral("AA:BB:CC:DD:EE:FF");
// Mac in lower case with hyphens for colons, the form that markerNames expects of GetMacFileName.
// Change it together with Mac, or the marker checks look for a file that nobody writes.
const QString Marker = QStringLiteral("aa-bb-cc-dd-ee-ff.txt");
// One of the two names that daemonPackagesByExactName expects to get the extra permissions and to
// become the home app.
const QString Daemon = QStringLiteral("com.zantor.Ferolin.DaemonPico");

// A call as the headset takes it: "-s SERIAL" left out, a shell call as the words its shell
// runs (several commands joined by " ;; "), local paths relative to the installation folder.
QString describe(const FakeAdbCall& call, const QString& root)
{
    QStringList args = call.Args;
    // "-s SER1 push init.json X" becomes "push init.json X". The serial is lost here, so tests
    // that care which headset was addressed compare call.Device instead.
    if (args.size() >= 2 && args[0] == QLatin1String("-s"))
        args = args.mid(2);
    // Uses the words after the headset's shell has resolved the quotes, so '/data/local/tmp/a.apk'
    // reads without them. An unquoted ";" in a name would show up as a second command. Shell calls
    // return here and keep their remote paths untouched.
    if (!args.isEmpty() && args[0] == QLatin1String("shell")) {
        QStringList commands;
        for (const QStringList& words : call.Shell)
            commands.append(words.join(QLatin1Char(' ')));
        return QStringLiteral("shell ") + commands.join(QStringLiteral(" ;; "));
    }
    for (QString& a : args) {
        // The slash is part of the comparison so that root "/tmp/a" does not match "/tmp/ab/x".
        // One more character than root is cut, which leaves "apk/a.apk" with no leading slash.
        if (a.startsWith(root + QLatin1Char('/')))
            a = a.mid(root.size() + 1);
    }
    return args.join(QLatin1Char(' '));
}

QStringList described(const FakeAdb& fake, const QString& root)
{
    QStringList described;
    for (const FakeAdbCall& call : fake.Calls())
        described.append(describe(call, root));
    return described;
}

// Removes the calls from the caller's list as well as returning them, so successive takes walk
// through a deployment step by step. With fewer than count left it returns what there is and
// empties the list, and the caller's comparison then shows the difference.
QStringList take(QStringList& calls, qsizetype count)
{
    const QStringList taken = calls.mid(0, count);
    calls = calls.mid(std::min(count, calls.size()));
    return taken;
}

// Works on a copy, so the caller's list keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Splits a block into runs that each begin with a call starting with head, in sorted order.
QList<QStringList> runs(const QStringList& block, const QString& head)
{
    QList<QStringList> runs;
    for (const QString& call : block) {
        // The second condition gives calls that come before the first head a run of their own, so
        // last() has a list to append to. With head "push apk/", the calls push A, install A, push
        // B, install B become two runs of two.
        if (call.startsWith(head) || runs.isEmpty())
            runs.append(QStringList {});
        runs.last().append(call);
    }
    // Orders the runs by their first differing call but leaves the order inside a run alone.
    // Expected values have to be written in this sorted order.
    std::sort(runs.begin(), runs.end());
    return runs;
}

// The calls that install one package, in the order they must come. The file is given relative to
// "apk", but only its name is used on the headset: "sub/daemon.apk" is pushed to
// /data/local/tmp/daemon.apk. Five calls result, or nine for a daemon package.
QStringList installRun(const QString& file, const QString& package, bool daemon = false)
{
    QStringList run {
        "push apk/" + file + " /data/local/tmp/" + QFileInfo(file).fileName(),
        "shell pm install -r /data/local/tmp/" + QFileInfo(file).fileName(),
        "shell appops set --uid " + package + " MANAGE_EXTERNAL_STORAGE allow",
        "shell pm grant " + package + " android.permission.READ_EXTERNAL_STORAGE",
        "shell pm grant " + package + " android.permission.WRITE_EXTERNAL_STORAGE",
    };
    // Daemon packages get three more permissions and are then made the home app; the start of the
    // service comes last, after the grants.
    if (daemon)
        run += QStringList {
            "shell pm grant " + package + " android.permission.ACCESS_FINE_LOCATION",
            "shell pm grant " + package + " android.permission.ACCESS_COARSE_LOCATION",
            "shell pm grant " + package + " android.permission.POST_NOTIFICATIONS",
            "shell am startservice -a com.pvr.tobservice.remoteservice -e act set_home -e home " + package,
        };
    return run;
}

// A scenario with a single headset. Entries of extra are put into the headset itself and replace
// those of the same key. Keys that belong to the whole scenario, such as "failures", have to be
// inserted into the returned object. The headset reports its MAC in lower case while the tests
// deploy with the upper-case form.
QJsonObject oneHeadset(const QJsonObject& extra = {})
{
    QJsonObject headset = Headset(Serial, Mac.toLower());
    for (auto it = extra.begin(); it != extra.end(); ++it)
        headset.insert(it.key(), it.value());
    return Scenario({headset});
}

QString markerPath(const QString& root, const QString& name = Marker)
{
    return QDir(root).filePath("deploy/" + name);
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in "_data" fills the table for the slot
// of the same name, which then runs once per row. The class has no fields: a test builds its own
// fake, folder and console capture, so tests do not depend on their order.
class TestDeploy : public QObject {
    Q_OBJECT

private slots:
    // Lays out a folder that sets off the steps together and then takes the recorded calls from
    // the front. An extra, missing or misplaced call shifts the comparisons after it, and at the
    // end only the command file's line may be left.
    void fullDeployment()
    {
        FakeAdb fake;
        // The scenario knows packages by file name without the folder, so "daemon.apk" stands for
        // apk/sub/daemon.apk. The deployer learns the package name another way: from the file's
        // content, through the reader used in these tests. Both have to agree.
        fake.SetScenario(oneHeadset({{"apkPackages", QJsonObject {{"a.apk", "com.example.a"}, {"daemon.apk", Daemon}}}}));
        QTemporaryDir dir;
        const QString root = dir.path();
        Touch(root, "init.json", "{}");
        Touch(root, "apk/a.apk", "com.example.a");
        Touch(root, "apk/sub/daemon.apk", Daemon.toUtf8());
        Touch(root, "apk/main.1.com.example.a.obb");
        Touch(root, "apk/sub/patch.2." + Daemon + ".obb");
        Touch(root, "apk/trailer.mp4");
        Touch(root, "Contents/y.xmpk");
        Touch(root, "packs/deep/x.xmpk");
        // Makes the "map" folder, without which top.zip would not be sent. The zip inside it is
        // expected to stay behind, as only zips directly in the installation folder count.
        Touch(root, "map/inside.zip");
        Touch(root, "top.zip");
        Touch(root, "intro.mp4");
        Touch(root, "yoo/clip.mp4");
        Touch(root, "yoo/bundleA/a.bundle");
        Touch(root, "yoo/bundleA/sub/b.bundle");
        Touch(root, "yoo/bundleA/c.version");
        Touch(root, "yoo/bundleA/sub/deep/d.bytes");
        Touch(root, "yoo/bundleA/e.hash");
        // No call is expected for this extension, nor for Devices.csv below. Either would upset
        // the counts taken further down.
        Touch(root, "yoo/bundleA/skip.txt");
        Touch(root, "yoo/bundleB/f.hash");
        // A video inside a bundle folder goes to /sdcard with the other videos and not to the
        // bundle's folder on the headset.
        Touch(root, "yoo/bundleB/in.mp4");
        Touch(root, "cmd.txt", "# adb cmd\nadb shell echo hello\n");
        Touch(root, "Devices.csv", "#mac,id\n");

        ConsoleCapture console;
        QVERIFY(MakeDeployer()->Deploy(Serial, Mac, root, ConsoleProgress()));

        for (const FakeAdbCall& call : fake.Calls()) {
            QCOMPARE(call.Device, Serial);
            // Pushes and uninstalls have no shell command and the shell calls exactly one. Two
            // would mean that the headset's shell had split something in the line.
            QVERIFY2(call.Shell.size() <= 1, qPrintable(call.Args.join(' ')));
        }
        QStringList calls = described(fake, root);
        QCOMPARE(take(calls, 1), QStringList {"shell mkdir -p /sdcard/.Ferolin/Contents"});
        QCOMPARE(take(calls, 1), QStringList {"push init.json /sdcard/.Ferolin/init.json"});
        // Both packages are removed before anything is installed. Which goes first depends on the
        // folder listing, hence the sorting.
        QCOMPARE(sorted(take(calls, 2)), sorted({"uninstall com.example.a", "uninstall " + Daemon}));

        // Two expansion files with a folder command and a push each. They come before the packages
        // are installed, and the push must follow the command that makes its own folder.
        const QStringList obb = take(calls, 4);
        QCOMPARE(runs(obb, "shell mkdir"),
            (QList<QStringList> {
                {"shell mkdir -p /sdcard/Android/obb/com.example.a",
                    "push apk/main.1.com.example.a.obb /sdcard/Android/obb/com.example.a"},
                {"shell mkdir -p /sdcard/Android/obb/" + Daemon,
                    "push apk/sub/patch.2." + Daemon + ".obb /sdcard/Android/obb/" + Daemon},
            }));

        const QStringList plain = installRun("a.apk", "com.example.a");
        const QStringList daemon = installRun("sub/daemon.apk", Daemon, true);
        // Takes 5 + 9 = 14 calls and cuts them at the pushes. The calls for one package must not
        // mix with those for the other, though either package may come first. "push apk/a.apk"
        // sorts before "push apk/sub/", which fixes the order of the expected lists.
        QCOMPARE(runs(take(calls, plain.size() + daemon.size()), "push apk/"), (QList<QStringList> {plain, daemon}));

        QCOMPARE(sorted(take(calls, 2)),
            sorted({"push Contents/y.xmpk /sdcard/.Ferolin/Contents/y.xmpk",
                "push packs/deep/x.xmpk /sdcard/.Ferolin/Contents/x.xmpk"}));
        QCOMPARE(take(calls, 2), (QStringList {"shell mkdir -p /sdcard/maps", "push top.zip /sdcard/maps/top.zip"}));
        // Videos are gathered from the whole tree, "apk" and the bundles included, and land side
        // by side in /sdcard whatever folder they came from.
        QCOMPARE(sorted(take(calls, 4)),
            sorted({"push intro.mp4 /sdcard/intro.mp4", "push apk/trailer.mp4 /sdcard/trailer.mp4",
                "push yoo/clip.mp4 /sdcard/clip.mp4", "push yoo/bundleB/in.mp4 /sdcard/in.mp4"}));

        const QString a = " /sdcard/.Ferolin/yoo/bundleA/";
        // bundleA has one folder command and five files, bundleB one and one: 6 + 2 = 8 calls.
        // After the sorting bundleA is first.
        const QList<QStringList> bundles = runs(take(calls, 8), "shell mkdir");
        QCOMPARE(bundles.size(), 2);
        QCOMPARE(bundles[0].first(), QStringLiteral("shell mkdir -p /sdcard/.Ferolin/yoo/bundleA"));
        // Extensions in their order; the files of one extension in any order.
        QCOMPARE(sorted(bundles[0].mid(1, 2)),
            sorted({"push yoo/bundleA/a.bundle" + a + "a.bundle", "push yoo/bundleA/sub/b.bundle" + a + "b.bundle"}));
        // After the folder command and the two .bundle files the rest has a fixed order: .version,
        // .bytes, .hash. Subfolders are flattened, so sub/deep/d.bytes ends up as bundleA/d.bytes.
        QCOMPARE(bundles[0].mid(3),
            (QStringList {"push yoo/bundleA/c.version" + a + "c.version", "push yoo/bundleA/sub/deep/d.bytes" + a + "d.bytes",
                "push yoo/bundleA/e.hash" + a + "e.hash"}));
        QCOMPARE(bundles[1],
            (QStringList {"shell mkdir -p /sdcard/.Ferolin/yoo/bundleB",
                "push yoo/bundleB/f.hash /sdcard/.Ferolin/yoo/bundleB/f.hash"}));

        QCOMPARE(calls, QStringList {"shell echo hello"});

        // The marker: the local date and time as text, UTF-8 without a byte-order mark.
        QFile marker(markerPath(root));
        QVERIFY(marker.open(QIODevice::ReadOnly));
        const QByteArray content = marker.readAll();
        QVERIFY(!content.startsWith("\xEF\xBB\xBF"));
        // Reads the text with the same default locale that the deployer is expected to write it
        // in; another format would make the date invalid.
        const QDateTime written = QLocale().toDateTime(QString::fromUtf8(content), QLocale::ShortFormat);
        QVERIFY2(written.isValid(), content.constData());
        // The short format usually leaves out the seconds, so the time read back can be up to a
        // minute early. Two minutes leave room for that and for the run itself.
        QVERIFY(qAbs(written.secsTo(QDateTime::currentDateTime())) < 120);
        QCOMPARE(QDir(QDir(root).filePath("deploy")).entryList(QDir::Files), QStringList {Marker});

        const QJsonObject state = fake.DeviceState(Serial);
        // The state kept by the fake shows the effect of the calls and not just their text: the
        // set_home service call made the daemon the home app.
        QCOMPARE(state.value("home").toString(), Daemon);
        QVERIFY(state.value("files").toObject().contains("/sdcard/.Ferolin/init.json"));
        QVERIFY(console.StartingWith("Command failed").isEmpty());
    }

    void secondDeploymentSendsNothing_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("quiet") << false;
        QTest::newRow("verbose") << true;
    }
    // The marker from the first run makes the second one return true without a single call to the
    // bridge. Success therefore means "is deployed", not "was sent now".
    void secondDeploymentSendsNothing()
    {
        QFETCH(bool, verbose);
        FakeAdb fake;
        fake.SetScenario(oneHeadset());
        QTemporaryDir dir;
        Touch(dir.path(), "init.json", "{}");
        auto deployer = MakeDeployer(verbose);
        QVERIFY(deployer->Deploy(Serial, Mac, dir.path(), ConsoleProgress()));
        // Forgets the first run's calls. The console capture also starts only after that run, so
        // both checks below see the second one alone.
        fake.ClearCalls();

        ConsoleCapture console;
        QVERIFY(deployer->Deploy(Serial, Mac, dir.path(), ConsoleProgress()));
        QVERIFY(fake.Calls().isEmpty());
        // The MAC is printed as the caller gave it, in capitals, and only by a verbose deployer.
        QCOMPARE(console.Lines(), verbose ? QStringList {"Device AA:BB:CC:DD:EE:FF already deployed."} : QStringList {});
    }

    // What the folder holds decides the steps; "dir/" makes a folder. The folder command
    // that always comes first is left out of "commands".
    void stepsFollowTheFolder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("empty folder") << QStringList {} << QStringList {};
        QTest::newRow("start-up file only") << QStringList {"init.json"}
                                            << QStringList {"push init.json /sdcard/.Ferolin/init.json"};
        // The trailing slash makes a directory called init.json; it must not be pushed in place of
        // the file.
        QTest::newRow("start-up folder is no file") << QStringList {"init.json/"} << QStringList {};
        QTest::newRow("package files outside apk") << QStringList {"game.apk", "x/main.1.com.a.b.obb"} << QStringList {};
        QTest::newRow("content packages need Contents") << QStringList {"packs/x.xmpk", "y.xmpk"} << QStringList {};
        // "Contents/" is empty here: its mere presence turns the step on, and the packages
        // themselves may lie anywhere in the tree. The row above has the same files without the
        // folder and expects nothing.
        QTest::newRow("content packages from anywhere")
            << QStringList {"Contents/", "packs/x.xmpk", "y.xmpk"}
            << QStringList {"push packs/x.xmpk /sdcard/.Ferolin/Contents/x.xmpk", "push y.xmpk /sdcard/.Ferolin/Contents/y.xmpk"};
        QTest::newRow("maps need map") << QStringList {"top.zip"} << QStringList {};
        QTest::newRow("maps only directly in the folder")
            << QStringList {"map/inner.zip", "top.zip", "sub/deep.zip"}
            << QStringList {"shell mkdir -p /sdcard/maps", "push top.zip /sdcard/maps/top.zip"};
        QTest::newRow("videos anywhere")
            << QStringList {"a.mp4", "yoo/b.mp4", "Contents/c.mp4", "x/y/z/d.mp4"}
            << QStringList {"push a.mp4 /sdcard/a.mp4", "push yoo/b.mp4 /sdcard/b.mp4", "push Contents/c.mp4 /sdcard/c.mp4",
                   "push x/y/z/d.mp4 /sdcard/d.mp4"};
        QTest::newRow("yoo as a file") << QStringList {"yoo"} << QStringList {};
        // The bundle's folder is made on the headset even if there is nothing to put into it.
        QTest::newRow("empty bundle") << QStringList {"yoo/B/"} << QStringList {"shell mkdir -p /sdcard/.Ferolin/yoo/B"};
        QTest::newRow("bundle files of other kinds")
            << QStringList {"yoo/B/x.txt", "yoo/B/y.bundle.bak"} << QStringList {"shell mkdir -p /sdcard/.Ferolin/yoo/B"};
        // Flattening gives both files the same remote path. Both are sent all the same; none is
        // dropped as a duplicate.
        QTest::newRow("same bundle file name twice")
            << QStringList {"yoo/B/a/x.bundle", "yoo/B/b/x.bundle"}
            << QStringList {"shell mkdir -p /sdcard/.Ferolin/yoo/B", "push yoo/B/a/x.bundle /sdcard/.Ferolin/yoo/B/x.bundle",
                   "push yoo/B/b/x.bundle /sdcard/.Ferolin/yoo/B/x.bundle"};
        QTest::newRow("hidden files count") << QStringList {".hidden/.v.mp4"} << QStringList {"push .hidden/.v.mp4 /sdcard/.v.mp4"};
#ifdef Q_OS_WIN
        // File name patterns ignore letter case on Windows and heed it elsewhere, so the same
        // folder gives different calls on the two kinds of system.
        QTest::newRow("letter case of patterns") << QStringList {"INTRO.MP4"} << QStringList {"push INTRO.MP4 /sdcard/INTRO.MP4"};
#else
        QTest::newRow("letter case of patterns") << QStringList {"INTRO.MP4"} << QStringList {};
#endif
        QTest::newRow("command file as a folder") << QStringList {"cmd.txt/"} << QStringList {};
    }
    void stepsFollowTheFolder()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, commands);
        FakeAdb fake;
        fake.SetScenario(oneHeadset());
        QTemporaryDir dir;
        for (const QString& file : files) {
            // Touch makes files, so an entry that stands for a bare folder is created here
            // instead.
            if (file.endsWith('/'))
                QDir().mkpath(dir.filePath(file));
            else
                Touch(dir.path(), file);
        }
        QVERIFY(MakeDeployer()->Deploy(Serial, Mac, dir.path(), ConsoleProgress()));
        QStringList calls = described(fake, dir.path());
        QCOMPARE(take(calls, 1), QStringList {"shell mkdir -p /sdcard/.Ferolin/Contents"});
        // The maps folder must be made before the zip is pushed, so this row is compared in order.
        // In the other rows the listing decides the order of the files, and the calls are compared
        // sorted.
        if (commands.size() == 2 && commands[0] == QLatin1String("shell mkdir -p /sdcard/maps"))
            QCOMPARE(calls, commands);
        else
            QCOMPARE(sorted(calls), sorted(commands));
        // A folder with nothing to send still counts as a complete deployment and gets its marker.
        QVERIFY(QFileInfo::exists(markerPath(dir.path())));
    }

    void daemonPackagesByExactName_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<bool>("daemon");
        QTest::newRow("pico daemon") << "com.zantor.Ferolin.DaemonPico" << true;
        // The capital Z belongs to this name, while the name in the row above has a small one. The
        // comparison heeds letter case, so neither spelling can be adjusted to match the other.
        QTest::newRow("daemon") << "com.Zantor.Ferolin.Daemon" << true;
        QTest::newRow("pico daemon in other letter case") << "com.zantor.Ferolin.daemonpico" << false;
        QTest::newRow("daemon in other letter case") << "com.zantor.ferolin.Daemon" << false;
        QTest::newRow("ordinary") << "com.example.app" << false;
    }
    void daemonPackagesByExactName()
    {
        QFETCH(QString, package);
        QFETCH(bool, daemon);
        FakeAdb fake;
        fake.SetScenario(oneHeadset({{"apkPackages", QJsonObject {{"p.apk", package}}}}));
        QTemporaryDir dir;
        Touch(dir.path(), "apk/p.apk", package.toUtf8());
        QVERIFY(MakeDeployer()->Deploy(Serial, Mac, dir.path(), ConsoleProgress()));
        QStringList calls = described(fake, dir.path());
        // With one package there is no listing order to allow for: after the folder command come
        // the uninstall and then the 5 or 9 calls of the installation.
        QCOMPARE(calls.mid(1), QStringList {"uninstall " + package} + installRun("p.apk", package, daemon));
    }

    void expansionFilePackage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("package"); // empty: the deployment ends with a failure
        // The rows expect the package to run from "com." up to the closing ".obb", whatever stands
        // before it: "main.12.com.example.game.obb" gives "com.example.game".
        QTest::newRow("main") << "main.12.com.example.game.obb" << "com.example.game";
        QTest::newRow("patch") << "patch.3.com.example.game.obb" << "com.example.game";
        QTest::newRow("name is the package") << "com.example.obb" << "com.example";
        QTest::newRow("hyphen in the name") << "main.1.com.my-game.obb" << "com.my-game";
        // The dot of "com." is here also the dot of ".obb". The result is "com", a package of one
        // segment, and not a failure.
        QTest::newRow("one segment") << "main.1.com.obb" << "com";
        // The name reaches the headset's shell as one quoted word.
        QTest::newRow("shell characters") << "main.1.com.x;reboot $(id).obb" << "com.x;reboot $(id)";
        QTest::newRow("no com.") << "main.1.game.obb" << "";
        QTest::newRow("COM. in capitals") << "main.1.COM.example.obb" << "";
    }
    // Checks two outcomes. With a package the expansion file goes to that package's folder;
    // without one Deploy throws, stops before the installation and leaves no marker.
    void expansionFilePackage()
    {
        QFETCH(QString, file);
        QFETCH(QString, package);
        FakeAdb fake;
        fake.SetScenario(oneHeadset());
        QTemporaryDir dir;
        // Gives the deployment a package to uninstall before it reaches the expansion file, so the
        // failing rows can show how far it got.
        Touch(dir.path(), "apk/g.apk", "com.example.game");
        Touch(dir.path(), "apk/" + file);
        Touch(dir.path(), "cmd.txt", "adb shell echo never\n");
        auto deployer = MakeDeployer();

        if (!package.isEmpty()) {
            QVERIFY(deployer->Deploy(Serial, Mac, dir.path(), ConsoleProgress()));
            for (const FakeAdbCall& call : fake.Calls())
                QVERIFY2(call.Shell.size() <= 1, qPrintable(call.Args.join(' ')));
            const QStringList calls = described(fake, dir.path());
            const qsizetype at = calls.indexOf("shell mkdir -p /sdcard/Android/obb/" + package);
            // indexOf returns -1 if the folder command is not there, and 0 is the place of the
            // Contents folder command, so a valid position is above both.
            QVERIFY(at > 0);
            QCOMPARE(calls.value(at + 1), "push apk/" + file + " /sdcard/Android/obb/" + package);
            return;
        }
        try {
            deployer->Deploy(Serial, Mac, dir.path(), ConsoleProgress());
            QFAIL("the deployment went on");
        } catch (const DeployException& e) {
            // The exception has to name the file, so that the user knows which one to rename or
            // remove.
            QVERIFY2(QString::fromStdString(e.what()).contains(file), e.what());
        }
        const QStringList calls = described(fake, dir.path());
        // The whole list is compared: neither the installation nor the command file's "echo never"
        // may follow the failure.
        QCOMPARE(calls, (QStringList {"shell mkdir -p /sdcard/.Ferolin/Contents", "uninstall com.example.game"}));
        QVERIFY(!QFileInfo::exists(markerPath(dir.path())));
        fake.ClearCalls();
        // With no marker the second attempt starts over and fails in the same way. The calls it
        // makes prove that it was not skipped as already deployed.
        QVERIFY_THROWS_EXCEPTION(DeployException, deployer->Deploy(Serial, Mac, dir.path(), ConsoleProgress()));
        QVERIFY(!fake.Calls().isEmpty());
    }

    // A folder that is not there gives false and a printed line, not an exception. The last check
    // makes sure that preparing the "deploy" folder did not create the installation folder along
    // the way.
    void missingFolder()
    {
        FakeAdb fake;
        fake.SetScenario(oneHeadset());
        QTemporaryDir dir;
        const QString missing = dir.filePath("nowhere");
        ConsoleCapture console;
        QVERIFY(!MakeDeployer()->Deploy(Serial, Mac, missing, ConsoleProgress()));
        QCOMPARE(console.Lines(), QStringList {"Error: Path '" + missing + "' does not exist."});
        QVERIFY(fake.Calls().isEmpty());
        QVERIFY(!QFileInfo::exists(missing));
    }

    void markerFolderCannotBeMade()
    {
        FakeAdb fake;
        fake.SetScenario(oneHeadset());
        QTemporaryDir dir;
        // A file takes the name of the marker folder. Deploy has to notice this before its first
        // call, so the headset is not changed by a deployment that could not be recorded.
        Touch(dir.path(), "deploy", "not a folder");
        QVERIFY_THROWS_EXCEPTION(DeployException, MakeDeployer()->Deploy(Serial, Mac, dir.path(), ConsoleProgress()));
        QVERIFY(fake.Calls().isEmpty());
    }

    // The disk fills up as the marker is written: the deployment fails and leaves neither
    // a torn marker nor its temporary copy; a marker that another deployment of the same
    // headset wrote meanwhile stays as it was.
    void markerThatCannotBeWritten_data()
    {
        QTest::addColumn<QByteArray>("earlier");
        QTest::newRow("no earlier marker") << QByteArray();
        QTest::newRow("earlier marker") << QByteArray("an earlier deployment's time");
    }
    void markerThatCannotBeWritten()
    {
        QFETCH(QByteArray, earlier);
        FakeAdb fake;
        fake.SetScenario(oneHeadset());
        QTemporaryDir dir;
        Touch(dir.path(), "init.json", "{}");
        Touch(dir.path(), "cmd.txt", "adb shell echo last\n");
        auto deployer = MakeDeployer();
        // The command file's last separator is the deployment's last line before the marker.
        std::optional<FileSizeLimit> limit;
        // Acts on the first line of fifty hyphens and ignores later ones, as limit is set by then.
        // The earlier marker cannot be written before Deploy starts, because the deployment would
        // then be skipped.
        const auto sink = [&](const QString& line) {
            if (line != QString(50, QLatin1Char('-')) || limit)
                return;
            // Has to come before the limit, which would otherwise hit this write too.
            if (!earlier.isEmpty())
                Touch(dir.path(), "deploy/" + Marker, earlier);
            // A date and time as text does not fit into a limit of 4, so writing the marker fails
            // partway.
            limit.emplace(4);
        };
        QString message;
        try {
            deployer->Deploy(Serial, Mac, dir.path(), sink);
        } catch (const DeployException& e) {
            message = QString::fromUtf8(e.what());
        }
        // Asked before the reset, which destroys the object. The limit is lifted before the checks
        // so that they and the test's own output run without it.
        const bool limited = limit && limit->IsActive();
        limit.reset();
        if (!limited)
            QSKIP("no file-size limit on this system");
        QVERIFY2(message.startsWith("Cannot write the marker '" + QDir::toNativeSeparators(markerPath(dir.path())) + "': "),
            qPrintable(message));
        // The reason given by the system has to be passed on in the message; its letter case may
        // differ between systems.
        QVERIFY2(message.contains("too large", Qt::CaseInsensitive), qPrintable(message));
        // Hidden files are listed too, as a temporary copy may have a name that starts with a dot.
        const QStringList left = QDir(dir.filePath("deploy")).entryList(QDir::Files | QDir::Hidden);
        if (earlier.isEmpty()) {
            QCOMPARE(left, QStringList {});
            return;
        }
        // The earlier marker must be the only file and keep its bytes: a failed write may not
        // first remove or shorten what it was to replace.
        QCOMPARE(left, QStringList {Marker});
        QFile marker(markerPath(dir.path()));
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), earlier);
    }

    // A folder that cannot be listed ends the deployment, whatever the cause. Only the
    // last cause is a permission, which root does not heed, so it runs for others only.
    void unlistableFolderEndsTheDeployment_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("no file handle left") << "handles";
        QTest::newRow("folder replaced by a file") << "replaced";
        QTest::newRow("folder removed") << "removed";
#ifdef Q_OS_UNIX
        if (geteuid() != 0)
            QTest::newRow("no permission") << "permission";
#endif
    }
    void unlistableFolderEndsTheDeployment()
    {
        QFETCH(QString, cause);
        FakeAdb fake;
        fake.SetScenario(oneHeadset());
        QTemporaryDir dir;
        Touch(dir.path(), "init.json", "{}");
        // The package lies one level down so that the permission case can lock a subfolder while
        // "apk" itself stays readable.
        Touch(dir.path(), "apk/locked/a.apk", "com.example.a");
        Touch(dir.path(), "intro.mp4");
        // The folder that the message must name: "apk" itself, except in the permission case,
        // which changes it to apk/locked.
        QString unlistable = dir.filePath("apk");

        // The start-up file's push is echoed; the package step lists "apk" right after it.
        std::optional<OpenFileLimit> handles;
        // Needs a verbose deployer, as the "Output:" line is its echo of what the bridge printed.
        // The check of handles keeps a later echo from taking the limit a second time.
        const auto sink = [&](const QString& line) {
            if (cause == "handles" && line.startsWith("Output:") && !handles)
                handles.emplace();
        };
        // The package names are read between the listing of the package files and that of
        // the expansion files.
        const auto reader = [&](const QString& path) {
            const QString name = ReadTestPackageName(path);
            if (cause == "replaced" || cause == "removed") {
                // Pulls the folder away after its package files were listed, so the next listing
                // of "apk" is the one that fails. In the "replaced" case a file then takes its
                // name.
                QDir(dir.filePath("apk")).removeRecursively();
                if (cause == "replaced")
                    Touch(dir.path(), "apk", "now a file");
            }
            return name;
        };
        if (cause == "permission") {
            unlistable = dir.filePath("apk/locked");
            QFile::setPermissions(unlistable, QFileDevice::Permissions {});
        }
        // Gives the permissions back however the test ends. The guard is declared after dir and so
        // runs before dir's destructor, which could not empty a locked folder.
        const auto restore = qScopeGuard([&] {
            if (cause == "permission")
                QFile::setPermissions(unlistable, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });

        QString message;
        try {
            MakeDeployer(true, reader)->Deploy(Serial, Mac, dir.path(), sink);
        } catch (const DeployException& e) {
            message = QString::fromUtf8(e.what());
        }
        // Without handles the row has another cause and goes on. Only the row that asked for the
        // limit and did not get it is skipped.
        const bool limited = !handles || handles->IsActive();
        // The checks below open files themselves, so the handles have to be released first.
        handles.reset();
        if (!limited)
            QSKIP("no limit of open files on this system");
        QVERIFY2(message.startsWith("Cannot list the folder '" + QDir::toNativeSeparators(unlistable) + "'"), qPrintable(message));
        QVERIFY(!QFileInfo::exists(markerPath(dir.path())));
        // Videos come after the packages. No push of the video means that the deployment stopped
        // at the failed listing and did not just leave the folder out.
        QVERIFY(!described(fake, dir.path()).contains("push intro.mp4 /sdcard/intro.mp4"));
    }

    void markerNames_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("name");
        QTest::newRow("upper case") << "AA:BB:CC:DD:EE:FF" << "aa-bb-cc-dd-ee-ff.txt";
        QTest::newRow("lower case") << "2c:26:17:0a:0b:0c" << "2c-26-17-0a-0b-0c.txt";
        // Headsets with no MAC would all share this name, which is why
        // blankMacDeploysInFullEveryTime expects no marker for them.
        QTest::newRow("empty") << "" << ".txt";
    }
    void markerNames()
    {
        QFETCH(QString, mac);
        QFETCH(QString, name);
        QCOMPARE(AdbDeviceDeployer::GetMacFileName(mac), name);
    }

    void readsPackageFilesWithThePackageReader()
    {
        QTemporaryDir dir;
        // No reader is passed, so this deployer uses its built-in one on real files, unlike the
        // tests that keep the package name as plain text in the file.
        AdbDeviceDeployer deployer(FakeAdb::Executable(), false);
        ConsoleCapture console;
        const QString missing = dir.filePath("missing.apk");
        // Both a file that is not there and one that is no package give an empty name rather than
        // an exception. Only the first prints a line.
        QCOMPARE(deployer.GetApkPackageName(missing), QString());
        QCOMPARE(console.Lines(), QStringList {"APK : " + missing});
        console.Clear();
        QCOMPARE(deployer.GetApkPackageName(Touch(dir.path(), "broken.apk", "not a zip")), QString());
        QVERIFY(console.Lines().isEmpty());
        QCOMPARE(deployer.GetApkPackageName(QStringLiteral(KAVENDREL_APK_FIXTURE)), QStringLiteral("com.ferolin.fixture.full"));
    }

    // Joins the built-in reader to a whole deployment: the name found inside the package must turn
    // up in the uninstall and in the grants, although the file is called full.apk.
    void deploysARealPackageByItsName()
    {
        FakeAdb fake;
        fake.SetScenario(Scenario({Headset(Serial, Mac)}));
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("apk/sub"));
        QVERIFY(QFile::copy(QStringLiteral(KAVENDREL_APK_FIXTURE), dir.filePath("apk/sub/full.apk")));
        AdbDeviceDeployer deployer(FakeAdb::Executable(), false);
        QVERIFY(deployer.Deploy(Serial, Mac, dir.path(), ConsoleProgress()));
        QStringList words;
        for (const auto& call : fake.Calls()) {
            // The arguments begin with "-s" and the serial, so the bridge's own command is at
            // index 2. value() gives an empty string for a shorter call, where an index would be
            // out of range.
            if (call.Args.value(2) == "uninstall")
                words << call.Args.mid(2).join(' ');
            for (const QStringList& shell : call.Shell)
                if (shell.value(0) == "pm" && shell.value(1) == "grant")
                    words << shell.join(' ');
        }
        QCOMPARE(words, (QStringList{"uninstall com.ferolin.fixture.full",
                            "pm grant com.ferolin.fixture.full android.permission.READ_EXTERNAL_STORAGE",
                            "pm grant com.ferolin.fixture.full android.permission.WRITE_EXTERNAL_STORAGE"}));
    }

    // ---- Several headsets attached

    void twoHeadsetsGetTheirOwnCommandsAndMarkers()
    {
        FakeAdb fake;
        fake.SetScenario(Scenario({Headset("SER1", "2c:26:17:00:00:01"), Headset("SER2", "2c:26:17:00:00:02")}));
        QTemporaryDir dir;
        Touch(dir.path(), "init.json", "{}");
        Touch(dir.path(), "apk/a.apk", "com.example.a");
        Touch(dir.path(), "cmd.txt", "adb shell echo hi\n");
        auto deployer = MakeDeployer();

        const auto devices = deployer->GetDevices();
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].Mac, QStringLiteral("2c:26:17:00:00:01"));
        QCOMPARE(devices[1].Mac, QStringLiteral("2c:26:17:00:00:02"));

        for (const auto& device : devices) {
            fake.ClearCalls();
            QVERIFY(deployer->Deploy(device.Serial, device.Mac, dir.path(), ConsoleProgress()));
            const auto calls = fake.Calls();
            // A full run makes nine calls here: folder, init.json, uninstall, five for the
            // installation and the echo. The bound keeps the loop below from passing on a nearly
            // empty list.
            QVERIFY(calls.size() > 5);
            for (const FakeAdbCall& call : calls)
                QCOMPARE(call.Device, device.Serial);
            // The line in cmd.txt names no serial, yet it has to reach the headset being deployed
            // to, as the loop above has checked for this call too.
            QCOMPARE(calls.last().Shell, (QList<QStringList> {{"echo", "hi"}}));
            QVERIFY(fake.DeviceState(device.Serial).value("files").toObject().contains("/sdcard/.Ferolin/init.json"));
        }
        QCOMPARE(sorted(QDir(dir.filePath("deploy")).entryList(QDir::Files)),
            (QStringList {"2c-26-17-00-00-01.txt", "2c-26-17-00-00-02.txt"}));
    }

    // ---- Paths with spaces and the headset's shell

    void pathsWithSpacesReachTheBridgeWhole()
    {
        FakeAdb fake;
        fake.SetScenario(oneHeadset({{"apkPackages", QJsonObject {{"my game.apk", "com.example.game"}}}}));
        QTemporaryDir dir;
        // The installation folder's own path has spaces as well, so both the local and the remote
        // side of a push are put to the test.
        const QString root = dir.filePath("First Last/inst folder");
        Touch(root, "init.json", "{}");
        Touch(root, "apk/my game.apk", "com.example.game");
        Touch(root, "apk/main 1.com.example.game.obb");
        Touch(root, "Contents/x y.xmpk");
        QDir().mkpath(root + "/map");
        Touch(root, "my map.zip");
        Touch(root, "intro video.mp4");
        Touch(root, "yoo/my bundle/a b.bundle");
        QVERIFY(MakeDeployer()->Deploy(Serial, Mac, root, ConsoleProgress()));

        const QJsonObject files = fake.DeviceState(Serial).value("files").toObject();
        for (const char* remote : {"/sdcard/.Ferolin/init.json", "/sdcard/Android/obb/com.example.game/main 1.com.example.game.obb",
                 "/data/local/tmp/my game.apk", "/sdcard/.Ferolin/Contents/x y.xmpk", "/sdcard/maps/my map.zip",
                 "/sdcard/intro video.mp4", "/sdcard/.Ferolin/yoo/my bundle/a b.bundle"})
            QVERIFY2(files.contains(remote), qPrintable(remote));
        // The fake records where a pushed file came from, which shows that the local path with its
        // spaces arrived as one argument.
        QCOMPARE(files.value("/sdcard/intro video.mp4").toObject().value("source").toString(), root + "/intro video.mp4");

        const QStringList calls = described(fake, root);
        // Words are joined with spaces here, so a name that was split reads the same as a whole
        // one. The package count below is the further sign that the installation found its file.
        QVERIFY(calls.contains("shell pm install -r /data/local/tmp/my game.apk"));
        QVERIFY(calls.contains("shell mkdir -p /sdcard/.Ferolin/yoo/my bundle"));
        QVERIFY(fake.DeviceState(Serial).value("packages").toArray().size() == 1);
    }

    // File, package and bundle names reach the headset's shell as single words.
    void namesNeverRunOnTheHeadset()
    {
        FakeAdb fake;
        fake.SetScenario(oneHeadset({{"apkPackages", QJsonObject {{"it's here.apk", "com.example.q"}, {"a;reboot.apk", "com.example.r"}}}}));
        QTemporaryDir dir;
        const QString root = dir.path();
        Touch(root, "apk/it's here.apk", "com.example.q");
        Touch(root, "apk/a;reboot.apk", "com.example.r");
        Touch(root, "yoo/b$(reboot)/x.bundle");
        Touch(root, "yoo/c`reboot`&& x/y.hash");
        QVERIFY(MakeDeployer()->Deploy(Serial, Mac, root, ConsoleProgress()));

        // Without quotes "a;reboot.apk" would end the first command at "a" and start a second one
        // called "reboot.apk", giving a size of 2.
        for (const FakeAdbCall& call : fake.Calls())
            QVERIFY2(call.Shell.size() <= 1, qPrintable(call.Args.join(' ')));
        const QStringList calls = described(fake, root);
        QVERIFY(calls.contains("shell pm install -r /data/local/tmp/it's here.apk"));
        QVERIFY(calls.contains("shell pm install -r /data/local/tmp/a;reboot.apk"));
        QVERIFY(calls.contains("shell mkdir -p /sdcard/.Ferolin/yoo/b$(reboot)"));
        QVERIFY(calls.contains("shell mkdir -p /sdcard/.Ferolin/yoo/c`reboot`&& x"));
        // Both packages are installed in the headset's state, so the quoting, including that of
        // the apostrophe in "it's here.apk", still names the right files.
        QCOMPARE(fake.DeviceState(Serial).value("packages").toArray().size(), 2);
    }

    // ---- Package names that cannot be used

    void unusablePackageNames_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        QTest::newRow("unreadable") << QByteArray("unreadable") << "cannot be read";
        // This name can be read but holds a character that no package name may have. It is turned
        // down with a message of its own instead of being put into a command.
        QTest::newRow("not a package name") << QByteArray("com.x;reboot") << "is not a valid package name";
        QTest::newRow("empty") << QByteArray("") << "cannot be read";
    }
    void unusablePackageNames()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, line);
        FakeAdb fake;
        fake.SetScenario(oneHeadset());
        QTemporaryDir dir;
        Touch(dir.path(), "apk/good.apk", "com.example.good");
        Touch(dir.path(), "apk/bad.apk", content);
        ConsoleCapture console;
        // A package whose name cannot be used does not make the deployment incomplete: Deploy
        // returns true.
        QVERIFY(MakeDeployer()->Deploy(Serial, Mac, dir.path(), ConsoleProgress()));

        QStringList calls = described(fake, dir.path());
        QCOMPARE(calls.mid(0, 2), (QStringList {"shell mkdir -p /sdcard/.Ferolin/Contents", "uninstall com.example.good"}));
        // The bad package is still pushed and installed, as neither call needs its name. The
        // uninstall, the appops call and the grants do, and are left out for it; the good package
        // gets its full run.
        QCOMPARE(runs(calls.mid(2), "push apk/"),
            (QList<QStringList> {
                {"push apk/bad.apk /data/local/tmp/bad.apk", "shell pm install -r /data/local/tmp/bad.apk"},
                installRun("good.apk", "com.example.good"),
            }));
        const QStringList lines = console.StartingWith("Package name");
        // One line per file, even though the name is wanted both for the uninstall and for the
        // permissions.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(line) && lines.first().contains("bad.apk"), qPrintable(lines.first()));
    }

    // ---- Failures that make a deployment incomplete, and those that do not

    void incompleteDeployment_data()
    {
        QTest::addColumn<QJsonObject>("headset");
        QTest::addColumn<bool>("vanish");
        QTest::addColumn<bool>("complete");
        const auto failing = [](const QString& contains, const QString& error, int code) {
            return QJsonObject {{"failures", QJsonArray {QJsonObject {{"contains", contains}, {"stderr", error}, {"exitCode", code}}}}};
        };
        // The rows split the failures in two. A push or an installation that fails makes the
        // deployment incomplete; a refused permission, appops or mkdir call or a failing line of
        // the command file does not.
        QTest::newRow("push refused") << failing("intro.mp4", "adb: error: failed to copy: Read-only file system", 1) << false << false;
        QTest::newRow("package file gone before its push") << QJsonObject {} << true << false;
        QTest::newRow("installation refused")
            << QJsonObject {{"installFailures", QJsonObject {{"a.apk", "INSTALL_FAILED_VERSION_DOWNGRADE"}}}} << false << false;
        // The headset's shell reports exit code 0 although the installation failed, so the failure
        // has to be recognised from what the command printed.
        QTest::newRow("installation refused, exit code 0")
            << QJsonObject {{"installFailures", QJsonObject {{"a.apk", "INSTALL_FAILED_INSUFFICIENT_STORAGE"}}},
                   {"shellExitCodes", false}}
            << false << false;
        QTest::newRow("everything answers") << QJsonObject {} << false << true;
        QTest::newRow("grant refused") << failing("pm grant", "java.lang.SecurityException", 255) << false << true;
        QTest::newRow("appops refused") << failing("appops", "Error", 255) << false << true;
        QTest::newRow("mkdir refused") << failing("mkdir", "mkdir: Permission denied", 1) << false << true;
        QTest::newRow("command-file line fails") << failing("echo last", "boom", 1) << false << true;
    }
    void incompleteDeployment()
    {
        QFETCH(QJsonObject, headset);
        QFETCH(bool, vanish);
        QFETCH(bool, complete);
        FakeAdb fake;
        // Rows that set no "installFailures" give an undefined value here. QJsonObject drops a key
        // with such a value, so the headset then has no entry of that name.
        QJsonObject scenario = oneHeadset({{"apkPackages", QJsonObject {{"a.apk", "com.example.a"}}},
            {"installFailures", headset.value("installFailures")}});
        // These two belong to the scenario as a whole and not to the headset, so they are inserted
        // one level further up.
        for (const char* key : {"failures", "shellExitCodes"}) {
            if (headset.contains(key))
                scenario.insert(key, headset.value(key));
        }
        fake.SetScenario(scenario);
        QTemporaryDir dir;
        Touch(dir.path(), "init.json", "{}");
        Touch(dir.path(), "apk/a.apk", "com.example.a");
        Touch(dir.path(), "intro.mp4");
        Touch(dir.path(), "cmd.txt", "adb shell echo last\n");
        // The reader deletes the file once it has read the name. The package is then known but its
        // push finds nothing, as if the file had vanished during the deployment.
        auto deployer = std::make_unique<AdbDeviceDeployer>(FakeAdb::Executable(), false, [vanish](const QString& path) {
            const QString name = ReadTestPackageName(path);
            if (vanish)
                QFile::remove(path);
            return name;
        });

        ConsoleCapture console;
        QCOMPARE(deployer->Deploy(Serial, Mac, dir.path(), ConsoleProgress()), complete);
        // Every step ran all the same.
        QCOMPARE(described(fake, dir.path()).last(), QStringLiteral("shell echo last"));
        QCOMPARE(QFileInfo::exists(markerPath(dir.path())), complete);
        // "Command failed" lines appear exactly in the incomplete rows. The failures that do not
        // count are not reported in this form.
        QCOMPARE(console.StartingWith("Command failed: ").isEmpty(), complete);
        if (complete)
            return;
        if (vanish)
            QVERIFY(console.StartingWith("Command failed: ").first().contains("cannot stat"));
        fake.ClearCalls();
        // Puts back the package that the vanish row deleted. The result of the next run is
        // ignored, as the scenario's failures are still in force; what counts is that it starts
        // again from init.json.
        Touch(dir.path(), "apk/a.apk", "com.example.a");
        deployer->Deploy(Serial, Mac, dir.path(), ConsoleProgress());
        QVERIFY(described(fake, dir.path()).contains("push init.json /sdcard/.Ferolin/init.json"));
    }

    // A headset that stops answering in the middle of a deployment (a real bridge waits
    // for an unplugged headset for ever): the command is ended at its limit, a line names
    // it, nothing more goes to the headset and the deployment fails without a marker. A
    // line of the command file is ended too, and the next line runs.
    void hangingCommandEndsTheDeployment_data()
    {
        QTest::addColumn<QString>("hangs");      // a piece of the hanging call's arguments
        QTest::addColumn<QString>("line");       // the line that names it; %1 the folder
        QTest::addColumn<QStringList>("after");  // the calls that follow it
        const QString stopped = QStringLiteral(" (it did not end within %2 seconds and was stopped)");
        QTest::newRow("uninstall") << "uninstall"
                                   << "Command timed out: adb -s SER1 uninstall com.example.a" + stopped.arg(4)
                                   << QStringList {};
        // 3 seconds and one second for the file's 1,000,000 bytes.
        QTest::newRow("push, its limit grows with the file")
            << "a.obb"
            << "Command timed out: adb -s SER1 push %1/apk/main.1.com.example.a.obb /sdcard/Android/obb/com.example.a"
                + stopped.arg(4)
            << QStringList {};
        // The time is TransferBase, not Command. a.apk holds 13 bytes, which add no whole second
        // at the set rate. The quotes are in the text because it shows the command as sent, before
        // the headset's shell removes them.
        QTest::newRow("installation") << "pm install"
                                      << "Command timed out: adb -s SER1 shell pm install -r '/data/local/tmp/a.apk'"
                                          + stopped.arg(3)
                                      << QStringList {};
        QTest::newRow("permission") << "pm grant"
                                    << "Command timed out: adb -s SER1 shell pm grant 'com.example.a' "
                                       "android.permission.READ_EXTERNAL_STORAGE"
                                        + stopped.arg(4)
                                    << QStringList {};
        // A line of the command file has its own limit and message and does not give up the
        // headset: the next line is still sent.
        QTest::newRow("command-file line") << "echo last"
                                           << "Error while executing command: it did not end within 4 seconds and was stopped."
                                           << QStringList {"shell echo after"};
    }
    void hangingCommandEndsTheDeployment()
    {
        QFETCH(QString, hangs);
        QFETCH(QString, line);
        QFETCH(QStringList, after);
        FakeAdb fake;
        QJsonObject scenario = oneHeadset({{"apkPackages", QJsonObject {{"a.apk", "com.example.a"}}}});
        scenario.insert("failures", QJsonArray {QJsonObject {{"contains", hangs}, {"hang", true}}});
        fake.SetScenario(scenario);
        QTemporaryDir dir;
        const QString root = dir.path();
        Touch(root, "init.json", "{}");
        Touch(root, "apk/a.apk", "com.example.a");
        // At 1,000,000 bytes a second this adds one second to the base of 3, which is the 4 that
        // the push row expects.
        Touch(root, "apk/main.1.com.example.a.obb", QByteArray(1'000'000, 'o'));
        Touch(root, "intro.mp4");
        Touch(root, "cmd.txt", "adb shell echo last\nadb shell echo after\n");
        auto deployer = MakeDeployer();
        // Limits far above what an answering call takes, even on a busy machine.
        Ferolin::Kavendrel::Services::AdbTimeLimits limits;
        limits.Command = 4s;
        limits.TransferBase = 3s;
        limits.TransferBytesPerSecond = 1'000'000;
        limits.CommandFileLine = 4s;
        deployer->SetTimeLimits(limits);

        ConsoleCapture console;
        // False holds for the command-file row too: a line that is stopped at its limit makes the
        // deployment incomplete, while one that merely fails leaves it complete in
        // incompleteDeployment.
        QVERIFY(!deployer->Deploy(Serial, Mac, root, ConsoleProgress()));
        // In rows without %1 arg() finds no place for the folder and leaves the text as it is.
        QVERIFY2(console.Has(line.arg(root)), qPrintable(console.Lines().join('\n')));
        QCOMPARE(console.Lines().last(), "Deployment to device " + Serial
                + " is incomplete: no marker is written, the next deployment runs in full.");
        QVERIFY(!QFileInfo::exists(markerPath(root)));

        const QList<FakeAdbCall> calls = fake.Calls();
        qsizetype hung = 0;
        // Finds the first call that matches. Whatever was recorded after it must equal the row's
        // list, so a repeat of the hanging command would show up as well.
        while (hung < calls.size() && !calls[hung].Args.join(' ').contains(hangs))
            ++hung;
        QVERIFY(hung < calls.size());
        QStringList following;
        for (qsizetype i = hung + 1; i < calls.size(); ++i)
            following.append(describe(calls[i], root));
        QCOMPARE(following, after);
        // The notice belongs to the rows in which the headset is given up; in the command-file row
        // a call still follows.
        if (after.isEmpty())
            QVERIFY(console.Has("Device " + Serial + " did not answer in time: its remaining commands are not sent."));
    }

    void bridgeThatCannotStart()
    {
        QTemporaryDir dir;
        Touch(dir.path(), "init.json", "{}");
        AdbDeviceDeployer deployer(dir.filePath("no-adb"), false, ReadTestPackageName);
        ConsoleCapture console;
        QVERIFY(!deployer.Deploy(Serial, Mac, dir.path(), ConsoleProgress()));
        // The two commands of this folder are the one that makes Contents and the push of
        // init.json. The second is tried although the first could not start, and a bridge that
        // does not start gives false, not an exception.
        QCOMPARE(console.StartingWith("Error executing ADB command: ").size(), 2);
        QVERIFY(!QFileInfo::exists(markerPath(dir.path())));
    }

    // A deployment writes every line of its own, the bridge's included, to the sink its
    // caller gives (the Deploy page's log runs on the window's thread, the deployment on a
    // worker), and nothing to the console.
    void progressGoesToTheCallersSink()
    {
        FakeAdb fake;
        fake.SetScenario(oneHeadset());
        QTemporaryDir dir;
        Touch(dir.path(), "init.json", "{}");
        Touch(dir.path(), "apk/broken.apk", "unreadable");
        Touch(dir.path(), "cmd.txt", "adb shell echo hi\n");
        auto deployer = MakeDeployer(true);
        ConsoleCapture console;
        QStringList lines;
        const auto sink = [&lines](const QString& line) { lines.append(line); };

        // result() waits for the worker, so the variables captured by reference outlive the
        // deployment and lines is read only after the last write to it.
        QVERIFY(QtConcurrent::run([&] { return deployer->Deploy(Serial, Mac, dir.path(), sink); }).result());
        QVERIFY(lines.contains("Executing command (1/1): adb shell echo hi"));
        QVERIFY(lines.contains("Output:\nhi\n"));
        QCOMPARE(lines.filter("Package name of '").size(), 1);
        lines.clear();
        QVERIFY(deployer->Deploy(Serial, Mac, dir.path(), sink));
        QCOMPARE(lines, QStringList {"Device " + Mac + " already deployed."});

        AdbDeviceDeployer missing(dir.filePath("no-adb"), false, ReadTestPackageName);
        lines.clear();
        // The folder already has a marker for Mac. The blank MAC matches no marker, so the
        // deployment runs and meets the bridge that cannot start.
        QVERIFY(!missing.Deploy(Serial, "", dir.path(), sink));
        QVERIFY(lines.filter("Error executing ADB command: ").size() >= 2);
        QCOMPARE(lines.last(), "Deployment to device " + Serial
                + " is incomplete: no marker is written, the next deployment runs in full.");
        // Covers all three deployments above, as the capture has been in place since before the
        // first.
        QCOMPARE(console.Lines(), QStringList {});
    }

    // The Deploy page keeps polling the headsets while a deployment runs on a worker.
    void deploymentBesideTheHeadsetPoll()
    {
        FakeAdb fake;
        fake.SetScenario(oneHeadset({{"apkPackages", QJsonObject {{"a.apk", "com.example.a"}}}}));
        QTemporaryDir dir;
        Touch(dir.path(), "init.json", "{}");
        Touch(dir.path(), "apk/a.apk", "com.example.a");
        for (int i = 0; i < 6; ++i)
            Touch(dir.path(), QStringLiteral("v%1.mp4").arg(i));
        auto deployer = MakeDeployer();
        QFuture<bool> deployment = QtConcurrent::run([&] { return deployer->Deploy(Serial, Mac, dir.path(), ConsoleProgress()); });
        int polls = 0;
        // The second condition makes sure of at least one poll, even if the deployment has
        // finished before the loop begins.
        while (!deployment.isFinished() || polls == 0) {
            const auto devices = deployer->GetDevices();
            QCOMPARE(devices.size(), 1);
            QCOMPARE(devices.first().Mac, Mac.toLower());
            ++polls;
        }
        QVERIFY(deployment.result());
        QVERIFY(QFileInfo::exists(markerPath(dir.path())));
        // init.json, the package left in /data/local/tmp and six videos: 1 + 1 + 6 = 8. A push
        // lost beside the polling would lower the count.
        QCOMPARE(fake.DeviceState(Serial).value("files").toObject().size(), 8);
    }

    // A headset without a MAC address has no marker of its own: never "already deployed".
    void blankMacDeploysInFullEveryTime()
    {
        FakeAdb fake;
        fake.SetScenario(Scenario({Headset(Serial, "")}));
        QTemporaryDir dir;
        Touch(dir.path(), "init.json", "{}");
        auto deployer = MakeDeployer(true);
        const auto devices = deployer->GetDevices();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.first().Mac, QString());
        // The second round would send nothing if the first had left a marker that a blank MAC
        // could match.
        for (int round = 0; round < 2; ++round) {
            fake.ClearCalls();
            QVERIFY(deployer->Deploy(Serial, devices.first().Mac, dir.path(), ConsoleProgress()));
            QVERIFY(described(fake, dir.path()).contains("push init.json /sdcard/.Ferolin/init.json"));
        }
        // The marker folder is still made; it just stays empty, without even a file called ".txt".
        QVERIFY(QFileInfo(dir.filePath("deploy")).isDir());
        QVERIFY(QDir(dir.filePath("deploy")).isEmpty());
        QVERIFY(!deployer->IsDeployed("", dir.path()));
    }
};

// Builds main() around a QCoreApplication, so the tests run without a display. The include below
// brings in the meta-object code, which a class with Q_OBJECT in a .cpp file needs in order to
// link.
QTEST_GUILESS_MAIN(TestDeploy)
#include "tst_Deploy.moc"
