/*
 * Checks three parts of the platform code: splitting a command line into arguments, quoting a
 * value for the headset's shell, and choosing the path of adb. The first two are driven by tables:
 * Qt runs the slot ending in _data first, then the slot of the same name once for each row. The
 * quoting check is a round trip, in which ShellWords::Parse plays the shell that reads the quoted
 * text. The path check depends on the platform, and off Windows it changes the working directory
 * of the whole process for a moment.
 */
#include "Ferolin.Kavendrel/Platform/AdbPath.h"
#include "Ferolin.Kavendrel/Platform/DeviceShell.h"
#include "Ferolin.Kavendrel/Platform/WindowsCommandLine.h"
#include "tests/support/fakeadb/ShellWords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin::Kavendrel::Platform;
using KavendrelTest::ShellWords;

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void splitsLikeWindows_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << "shell ls /sdcard" << QStringList {"shell", "ls", "/sdcard"};
        QTest::newRow("blanks and tabs") << "  push\t a   b  " << QStringList {"push", "a", "b"};
        QTest::newRow("quoted path with spaces")
            << "push \"C:\\Users\\First Last\\intro video.mp4\" /sdcard/"
            << QStringList {"push", "C:\\Users\\First Last\\intro video.mp4", "/sdcard/"};
        QTest::newRow("backslashes stay before other characters") << "a\\\\b\\c" << QStringList {"a\\\\b\\c"};
        QTest::newRow("escaped quote") << "\"a\\\"b\"" << QStringList {"a\"b"};
        // Before a quote, backslashes count in pairs. The line holds four of them, which leave
        // two, and the quote then opens a part in which the blank belongs to the word.
        QTest::newRow("even backslashes then quote") << "a\\\\\\\\\"b c\"" << QStringList {"a\\\\b c"};
        // Three backslashes: the first two leave one, the third makes the quote an ordinary
        // character. No quoted part opens, so the blank separates "c".
        QTest::newRow("odd backslashes then quote") << "a\\\\\\\"b c" << QStringList {"a\\\"b", "c"};
        QTest::newRow("doubled quote inside quotes") << "\"a\"\"b\" c" << QStringList {"a\"b", "c"};
        QTest::newRow("quotes inside a word") << "a\"b c\"d" << QStringList {"ab cd"};
        // An empty pair of quotes is an argument of its own, while a run of blanks yields none.
        QTest::newRow("empty argument") << "shell echo \"\" x" << QStringList {"shell", "echo", "", "x"};
        QTest::newRow("unclosed quote runs to the end") << "echo \"a b" << QStringList {"echo", "a b"};
        QTest::newRow("single quotes are ordinary") << "echo 'a b'" << QStringList {"echo", "'a", "b'"};
        QTest::newRow("nothing") << "   " << QStringList {};
    }
    void splitsLikeWindows()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, arguments);
        QCOMPARE(WindowsCommandLine::Split(line), arguments);
    }

    // Whatever the value, the headset's shell must see one command whose last word is the value.
    void quotedValueStaysOneWord_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("ordinary") << "com.example.app";
        QTest::newRow("spaces") << "/data/local/tmp/my game.apk";
        QTest::newRow("single quote") << "it's.apk";
        QTest::newRow("second command") << "x; reboot";
        QTest::newRow("and") << "x && reboot";
        QTest::newRow("pipe") << "x | sh";
        QTest::newRow("substitution") << "$(reboot)";
        QTest::newRow("backquotes") << "`reboot`";
        QTest::newRow("variable") << "$HOME";
        QTest::newRow("line break") << "a\nreboot";
        QTest::newRow("double quotes and backslash") << "a\"b\\c";
        QTest::newRow("redirection") << "a > /sdcard/x";
        QTest::newRow("comment") << "#x";
        QTest::newRow("empty") << "";
    }
    void quotedValueStaysOneWord()
    {
        QFETCH(QString, value);
        const QString quoted = DeviceShell::Quote(value);
        // The expected value is a list of commands, each a list of words. It has one command of
        // three words, so "x; reboot" fails the test if it splits at the blank and also if
        // "reboot" becomes a second command.
        QCOMPARE(ShellWords::Parse(QStringLiteral("mkdir -p ") + quoted), (QList<QStringList> {{"mkdir", "-p", value}}));
    }

    void quotesOrdinaryValuesPlainly()
    {
        QCOMPARE(DeviceShell::Quote("com.example.app"), QStringLiteral("'com.example.app'"));
        // A single quote cannot stand inside single quotes, so the quoted part closes, an escaped
        // quote follows and a new part opens.
        QCOMPARE(DeviceShell::Quote("it's"), QStringLiteral("'it'\\''s'"));
    }

    void bridgePathFollowsTheWorkingDirectory()
    {
#ifdef Q_OS_WIN
        QCOMPARE(AdbPath(), QStringLiteral("./adk-platform-tools/35.0.2/runtimes/win/native/adb.exe"));
#else
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString withoutShipped = AdbPath();
        QDir().mkpath(QStringLiteral("adk-platform-tools/35.0.2/runtimes/linux/native"));
        QFile shipped(QStringLiteral("adk-platform-tools/35.0.2/runtimes/linux/native/adb"));
        // An empty file is enough to be chosen; the test does not run it.
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.close();
        const QString withShipped = AdbPath();
        // Restored before the comparisons: a failing QCOMPARE leaves the slot at once, and later
        // tests would run in a folder that is deleted with "dir".
        QVERIFY(QDir::setCurrent(previous));

        QCOMPARE(withoutShipped, QStringLiteral("adb"));
        QCOMPARE(withShipped, QStringLiteral("./adk-platform-tools/35.0.2/runtimes/linux/native/adb"));
#endif
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_Platform.moc"
