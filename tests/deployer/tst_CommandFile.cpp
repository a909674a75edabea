/*
 * Tests how the deployer runs a text file of adb commands against one headset. Each test writes or
 * prepares a file, passes its path and a serial to ExecuteCommandsFromFile, and checks the
 * returned flag, the console lines in their exact order, or the calls the fake adb received.
 * Covered are the reading of lines, the choice of headset, verbose output, the time limit of a
 * line, and files that are missing or cannot be read. The exact texts matter: changing a message
 * in the deployer breaks these tests.
 */
#include "tests/deployer/DeployerTestSupport.h"
#include "tests/support/OpenFileLimit.h"

#include <QElapsedTimer>
#include <QTest>

#include <chrono>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace KavendrelTest;
using Ferolin::Kavendrel::Services::AdbDeviceDeployer;
using namespace std::chrono_literals;

namespace {
// Printed after every command, also after one that was stopped, so it closes the block that the
// "Executing command" line opens.
const QString Separator(50, QLatin1Char('-'));
}

class TestCommandFile : public QObject {
    Q_OBJECT

private slots:
    void writesProgressLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<QStringList>>("run");
        // The file has five lines, but comments and blank ones are left out before counting, so
        // the progress reads 1/2 and 2/2. The blanks around the last command are gone from the
        // printed text too.
        QTest::newRow("comments and blank lines")
            << QByteArray("# adb cmd\n\n   \nadb shell ls\n  adb shell echo two  \n")
            << QStringList {"Executing command (1/2): adb shell ls", Separator, "Executing command (2/2): adb shell echo two",
                   Separator}
            << QList<QStringList> {{"shell", "ls"}, {"shell", "echo", "two"}};
        // The three mark bytes stand before the '#'. If they were kept, the first line would no
        // longer begin with '#' and would run as a command. The carriage returns must not reach
        // the arguments either.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF# adb cmd\r\nadb shell echo one\r\n")
            << QStringList {"Executing command (1/1): adb shell echo one", Separator}
            << QList<QStringList> {{"shell", "echo", "one"}};
        QTest::newRow("only comments") << QByteArray("# adb cmd\n#adb shell ls\n\n") << QStringList {}
                                       << QList<QStringList> {};
        QTest::newRow("empty file") << QByteArray() << QStringList {} << QList<QStringList> {};
        // A '#' starts a comment only at the beginning of a line, so "a#b" arrives whole. The lone
        // carriage return at the end is dropped.
        QTest::newRow("hash later in a line")
            << QByteArray("adb shell echo a#b\r")
            << QStringList {"Executing command (1/1): adb shell echo a#b", Separator}
            << QList<QStringList> {{"shell", "echo", "a#b"}};
        // The progress line shows the text as written, with or without a prefix in either letter
        // case, while the arguments lack the prefix. The last command runs although no line break
        // follows it.
        QTest::newRow("without the adb prefix")
            << QByteArray("shell echo x\nADB shell echo y")
            << QStringList {"Executing command (1/2): shell echo x", Separator, "Executing command (2/2): ADB shell echo y", Separator}
            << QList<QStringList> {{"shell", "echo", "x"}, {"shell", "echo", "y"}};
        // Inside quotes, a backslash before a quote gives a plain quote character, and the two
        // blanks in "a  b" survive. The progress line still shows the unsplit text.
        QTest::newRow("Windows quoting")
            << QByteArray("adb shell echo \"say \\\"hi\\\"\" \"a  b\"")
            << QStringList {"Executing command (1/1): adb shell echo \"say \\\"hi\\\"\" \"a  b\"", Separator}
            << QList<QStringList> {{"shell", "echo", "say \"hi\"", "a  b"}};
    }
    void writesProgressLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        QFETCH(QList<QStringList>, run);
        FakeAdb fake;
        fake.SetScenario(Scenario({Headset("SER1", "aa:aa:aa:aa:aa:01")}));
        QTemporaryDir dir;
        const QString file = Touch(dir.path(), "cmd.txt", content);
        ConsoleCapture console;
        // Success is expected for every row, also for those that hold no command: an empty file is
        // not an error, it just prints and runs nothing.
        QVERIFY(MakeDeployer()->ExecuteCommandsFromFile("SER1", file));
        QCOMPARE(console.Lines(), lines);
        QList<QStringList> received;
        for (const FakeAdbCall& call : fake.Calls())
            received.append(call.Args);
        QCOMPARE(received, run);
    }

    void echoesOutputWhenVerbose()
    {
        FakeAdb fake;
        fake.SetScenario(Scenario({Headset("SER1", "aa:aa:aa:aa:aa:01")}));
        QTemporaryDir dir;
        const QString file = Touch(dir.path(), "cmd.txt", "adb shell echo hello\n");
        ConsoleCapture console;
        QVERIFY(MakeDeployer(true)->ExecuteCommandsFromFile("SER1", file));
        // The output comes between the progress line and the separator. Heading and text arrive at
        // the sink as one entry with line breaks inside it, not as three.
        QCOMPARE(console.Lines(), (QStringList {"Executing command (1/1): adb shell echo hello", "Output:\nhello\n", Separator}));
    }

    // Lines that name no headset go to the one being deployed; a line may still name another.
    void linesGoToTheHeadset()
    {
        FakeAdb fake;
        fake.SetScenario(Scenario({Headset("SER1", "aa:aa:aa:aa:aa:01"), Headset("SER2", "aa:aa:aa:aa:aa:02")}));
        QTemporaryDir dir;
        const QString file = Touch(dir.path(), "cmd.txt", "adb shell echo a\nadb -s SER1 shell echo b\nadb devices\n");
        QVERIFY(MakeDeployer()->ExecuteCommandsFromFile("SER2", file));
        const auto calls = fake.Calls();
        QCOMPARE(calls.size(), 3);
        // The fake records the chosen headset apart from the arguments, so the first line shows
        // SER2 here while its arguments stay just as they were written in the file.
        QCOMPARE(calls[0].Device, QStringLiteral("SER2"));
        QCOMPARE(calls[0].Args, (QStringList {"shell", "echo", "a"}));
        QCOMPARE(calls[1].Device, QStringLiteral("SER1"));
        QCOMPARE(calls[2].Args, (QStringList {"devices"}));
    }

    void pushesPathsWithSpaces()
    {
        FakeAdb fake;
        fake.SetScenario(Scenario({Headset("SER1", "aa:aa:aa:aa:aa:01")}));
        QTemporaryDir dir;
        const QString local = Touch(dir.path(), "First Last/a b.txt");
        // The path needs quotes because both its folder and its file name contain a blank. With
        // native separators, the line on Windows holds backslashes, as a user there would write
        // it.
        const QString file = Touch(dir.path(), "cmd.txt", ("adb push \"" + QDir::toNativeSeparators(local) + "\" /sdcard/").toUtf8());
        QVERIFY(MakeDeployer()->ExecuteCommandsFromFile("SER1", file));
        // The target ends in a slash, so the local file name is added to it: "/sdcard/" becomes
        // "/sdcard/a b.txt".
        QVERIFY(fake.DeviceState("SER1").value("files").toObject().contains("/sdcard/a b.txt"));
    }

    // A command that never ends is stopped at the time limit and the next line runs.
    void endsALineAtItsTimeLimit()
    {
        FakeAdb fake;
        fake.SetScenario(Scenario({Headset("SER1", "aa:aa:aa:aa:aa:01")}));
        QTemporaryDir dir;
        const QString file = Touch(dir.path(), "cmd.txt", "adb logcat\nadb shell echo after\n");
        auto deployer = MakeDeployer();
        QCOMPARE(deployer->CommandFileLineTimeout(), std::chrono::milliseconds(10min));
        // Far above what an answering line takes, even on a busy machine.
        deployer->SetCommandFileLineTimeout(3s);
        ConsoleCapture console;
        QElapsedTimer timer;
        timer.start();
        // A line that was stopped does not make the whole file fail; the result is still true.
        QVERIFY(deployer->ExecuteCommandsFromFile("SER1", file));
        // The bound of 60000 ms lies far above the 3 seconds set here and far below the default of
        // 10 minutes, or 600000 ms, so it shows that the new limit was the one in force.
        QVERIFY(timer.elapsed() < 60000);
        QCOMPARE(console.Lines(),
            (QStringList {"Executing command (1/2): adb logcat",
                "Error while executing command: it did not end within 3 seconds and was stopped.", Separator,
                "Executing command (2/2): adb shell echo after", Separator}));
        QCOMPARE(fake.Calls().last().Args, (QStringList {"shell", "echo", "after"}));
    }

    void missingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("cmd.txt");
        ConsoleCapture console;
        // A missing file gives false and a single message with the path, without any progress line
        // before it.
        QVERIFY(!MakeDeployer()->ExecuteCommandsFromFile("SER1", path));
        QCOMPARE(console.Lines(), QStringList {"Error: File '" + path + "' does not exist."});
    }

    // A command file that cannot be read runs nothing, whatever the cause. Only the last
    // cause is a permission, which root does not heed, so it runs for others only.
    void unreadableFile_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no file handle left") << "handles" << "Too many open files";
#ifdef Q_OS_LINUX
        // Reading this process's memory from offset 0 fails although it opens.
        QTest::newRow("read error") << "read" << "";
#endif
#ifdef Q_OS_UNIX
        if (geteuid() != 0)
            QTest::newRow("no permission") << "permission" << "";
#endif
    }
    void unreadableFile()
    {
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // The content is a valid command, so reading that wrongly got through would show up as a
        // recorded call.
        QString path = Touch(dir.path(), "cmd.txt", "adb shell ls\n");
        if (cause == "read") {
            // Touch has already made "cmd.txt" in the top folder, and a link cannot be created
            // over an existing file, so the link gets a folder of its own.
            path = dir.filePath("link/cmd.txt");
            QVERIFY(QDir().mkpath(dir.filePath("link")));
            QVERIFY(QFile::link("/proc/self/mem", path));
        } else if (cause == "permission") {
            QFile::setPermissions(path, QFileDevice::Permissions {});
        }
        FakeAdb fake;
        auto deployer = MakeDeployer();
        ConsoleCapture console;
        bool ran = true;
        // Starts as true so that the causes which need no handle limit are not skipped further
        // down.
        bool limited = true;
        if (cause == "handles") {
            // The limit object lives only around the deployer's call. The fake, the deployer and
            // the capture are made before it, and the checks follow after it, so a shortage of
            // handles touches the reading of the file alone.
            const OpenFileLimit handles;
            limited = handles.IsActive();
            ran = deployer->ExecuteCommandsFromFile("SER1", path);
        } else {
            ran = deployer->ExecuteCommandsFromFile("SER1", path);
        }
        if (!limited)
            QSKIP("no limit of open files on this system");
        QVERIFY(!ran);
        // One line means that no "Executing command" line came before the error: the file is read
        // before the first command is announced.
        QCOMPARE(console.Lines().size(), 1);
        QVERIFY2(console.Lines().first().startsWith("Error while processing command file: "), qPrintable(console.Lines().first()));
        QVERIFY2(console.Lines().first().contains(reason), qPrintable(console.Lines().first()));
        QVERIFY(fake.Calls().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandFile)
#include "tst_CommandFile.moc"
