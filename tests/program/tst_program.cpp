/*
 * Checks the entry point's own decisions inside the test process: reading switches, choosing and
 * preloading the native libraries, getting a console and refusing a blank path. Program receives
 * the platform as an INativeHost, so FakeHost can answer for it and log calls as text, which makes
 * their order comparable. Console output takes a second way, through a sink that init() sets and
 * cleanup() removes, into m_lines. Tests that need a host set its answers first, then compare the
 * result and these records with what they expect.
 */
#include "Braxund.Kavendrel.Desktop/Program.h"
#include "Ferolin.Kavendrel/Utils/Console.h"

#include <QtTest>

using Ferolin::Kavendrel::Desktop::Program;
using Ferolin::Kavendrel::Utils::Console;

namespace {

// A Windows host that records what the entry point asks of it.
class FakeHost final : public Ferolin::Kavendrel::Platform::INativeHost {
public:
    bool windows = true;
    QString programFolder = QStringLiteral("/program");
    QStringList loadable; // file names that load
    QStringList calls;
    // False by default, so EnsureConsole() has to go on to AllocConsole() unless a test says
    // otherwise.
    bool attachWorks = false;

    bool IsWindows() const override { return windows; }
    QString ProgramFolder() const override { return programFolder; }
    // Succeeds by file name alone, whatever the folder. Returning this merely gives a handle that
    // is not null; nothing is loaded.
    void* LoadLibraryFile(const QString& path) override
    {
        calls << QStringLiteral("load ") + path;
        return loadable.contains(QFileInfo(path).fileName()) ? this : nullptr;
    }
    bool AttachConsole(int pid) override
    {
        calls << QStringLiteral("attach %1").arg(pid);
        return attachWorks;
    }
    bool AllocConsole() override
    {
        calls << QStringLiteral("alloc");
        return true;
    }
    // Reports failure after logging; the expected call lists hold all the same.
    bool SetConsoleOutputUtf8() override
    {
        calls << QStringLiteral("utf8");
        return false;
    }
    bool IsInteractiveInput() const override { return false; }
    void WaitForKey() override { calls << QStringLiteral("key"); }
};

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

    QStringList m_lines;

private slots:
    void init()
    {
        // One object runs all test functions, so lines from the previous one must go.
        m_lines.clear();
        Console::SetSink([this](const QString& line) { m_lines << line; });
    }
    // The sink captures this and must not stay set once the object is gone.
    void cleanup() { Console::SetSink({}); }

    void getArg_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // "<none>" for no value
        QTest::newRow("first match counts") << QStringList{"--path=a", "--path=b"} << "--path" << "a";
        QTest::newRow("any letter case") << QStringList{"--PATH=C:\\a"} << "--path" << "C:\\a";
        QTest::newRow("quotes trimmed") << QStringList{"--path=\"C:\\a b\""} << "--path" << "C:\\a b";
        // The value is "a"b" with quotes at both ends and one inside; trimming stops at the first
        // other character, so a"b is left.
        QTest::newRow("inner quotes kept") << QStringList{"--path=\"a\"b\""} << "--path" << "a\"b";
        QTest::newRow("only quotes") << QStringList{"--path=\"\""} << "--path" << "";
        QTest::newRow("leading quote only") << QStringList{"--path=\"\"x"} << "--path" << "x";
        // The name must be followed directly by the equals sign; a common beginning is not a
        // match.
        QTest::newRow("longer name") << QStringList{"--pathx=a"} << "--path" << "<none>";
        QTest::newRow("bare switch") << QStringList{"--path"} << "--path" << "<none>";
        QTest::newRow("empty value") << QStringList{"--path="} << "--path" << "";
        QTest::newRow("equals in value") << QStringList{"--path=a=b"} << "--path" << "a=b";
        // A bare switch carries no value and does not end the search.
        QTest::newRow("bare then valued") << QStringList{"--path", "--path=z"} << "--path" << "z";
        QTest::newRow("absent") << QStringList{"--deploy"} << "--path" << "<none>";
    }
    void getArg()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Keeps a missing switch apart from one with an empty value, which GetArg() reports as an
        // empty string.
        QCOMPARE(Program::GetArg(args, name).value_or(QStringLiteral("<none>")), expected);
    }

    void modeAndDebugSwitches_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("deploy");
        QTest::addColumn<bool>("debug");
        QTest::newRow("--deploy") << QStringList{"--deploy"} << true << false;
        QTest::newRow("--DEPLOY") << QStringList{"--DEPLOY"} << true << false;
        // The mode switch has to be the whole argument, in any letter case, so one with a value
        // does not count.
        QTest::newRow("--deploy=1") << QStringList{"--deploy=1"} << false << false;
        QTest::newRow("-deploy") << QStringList{"-deploy"} << false << false;
        QTest::newRow("--debug=True") << QStringList{"--deploy", "--debug=True"} << true << true;
        QTest::newRow("--debug=true") << QStringList{"--debug=true"} << false << true;
        // The value is stricter about letter case than the mode switch: true and True count, TRUE
        // does not.
        QTest::newRow("--debug=TRUE") << QStringList{"--debug=TRUE"} << false << false;
        QTest::newRow("--debug=1") << QStringList{"--debug=1"} << false << false;
        QTest::newRow("bare --debug") << QStringList{"--debug"} << false << false;
        QTest::newRow("quoted true") << QStringList{"--debug=\"true\""} << false << true;
    }
    void modeAndDebugSwitches()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, deploy);
        QFETCH(bool, debug);
        QCOMPARE(Program::IsDeployMode(args), deploy);
        QCOMPARE(Program::IsDebug(args), debug);
    }

    void preloadsInOrderAndReportsFailures()
    {
        FakeHost host;
        // libHarfBuzzSharp.dll is left out to fail in the middle: the third library is still
        // tried, the result stays true and one line names the missing file.
        host.loadable = {"av_libglesv2.dll", "libSkiaSharp.dll"};
        QVERIFY(Program::LoadDepenceDlls("/dlls", host));
        QCOMPARE(host.calls, (QStringList{"load /dlls/av_libglesv2.dll", "load /dlls/libHarfBuzzSharp.dll",
                                 "load /dlls/libSkiaSharp.dll"}));
        QCOMPARE(m_lines, QStringList{"Failed to load libHarfBuzzSharp.dll."});
    }

    void preloadFolder_data()
    {
        QTest::addColumn<bool>("withSkia");
        QTest::addColumn<QString>("dllArg"); // "<dir>" stands for a real folder
        QTest::addColumn<bool>("fromDllFolder");
        QTest::newRow("folder with Skia") << true << "--dll=<dir>" << true;
        QTest::newRow("quoted folder with Skia") << true << "--dll=\"<dir>\"" << true;
        QTest::newRow("folder without Skia") << false << "--dll=<dir>" << false;
        QTest::newRow("empty value") << true << "--dll=" << false;
        QTest::newRow("missing folder") << false << "--dll=/no/such/folder" << false;
        QTest::newRow("no switch") << true << "--deploy" << false;
    }
    void preloadFolder()
    {
        QFETCH(bool, withSkia);
        QFETCH(QString, dllArg);
        QFETCH(bool, fromDllFolder);
        QTemporaryDir dir;
        // The file can stay empty, since its presence alone decides whether the folder is taken.
        if (withSkia) {
            QFile skia(dir.filePath("libSkiaSharp.dll"));
            QVERIFY(skia.open(QIODevice::WriteOnly));
        }
        FakeHost host;
        const QStringList args{dllArg.replace("<dir>", dir.path())};
        QCOMPARE(Program::NativeLibraryFolder(args, host), fromDllFolder ? dir.path() : QStringLiteral("/program"));
    }

    void mainPreloadsOnlyOnWindowsThenRunsTheWindow()
    {
        QByteArray program("kavendrel"), debugArg("--debug=true");
        char* argv[] = {program.data(), debugArg.data(), nullptr};
        int argc = 2;
        int windowedRuns = 0;
        // Counts the call and yields 7 through the comma operator, a value that Main() must hand
        // back unchanged.
        auto windowed = [&](int&, char**) { return ++windowedRuns, 7; };
        FakeHost windows;
        QCOMPARE(Program::Main(argc, argv, windows, windowed), 7);
        QCOMPARE(windowedRuns, 1);
        QCOMPARE(windows.calls.size(), 3);
        QVERIFY(windows.calls[0].endsWith("/program/av_libglesv2.dll"));

        FakeHost other;
        other.windows = false;
        QCOMPARE(Program::Main(argc, argv, other, windowed), 7);
        QVERIFY(other.calls.isEmpty());
    }

    void consoleIsAttachedOrMade()
    {
        FakeHost attached;
        attached.attachWorks = true;
        Program::EnsureConsole(attached);
        // On Windows, -1 stands for the console of the parent process; once that is attached no
        // new one is made.
        QCOMPARE(attached.calls, (QStringList{"attach -1", "utf8"}));

        FakeHost made;
        Program::EnsureConsole(made);
        QCOMPARE(made.calls, (QStringList{"attach -1", "alloc", "utf8"}));

        FakeHost other;
        other.windows = false;
        Program::EnsureConsole(other);
        QVERIFY(other.calls.isEmpty());
    }

    void blankPathEndsBeforeAnythingElse()
    {
        FakeHost host;
        host.windows = false;
        // The whole executable ends with the same code 2 in the blankPath() test of
        // tst_headless.cpp.
        QCOMPARE(Program::RunHeadless({"--deploy", "--path=   ", "--debug=true"}, host), 2);
        QCOMPARE(m_lines, QStringList{"Missing --path=FilePath for headless deploy."});
        QVERIFY(host.calls.isEmpty()); // no key wait either
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
