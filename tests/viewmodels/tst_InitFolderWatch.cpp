/*
 * Tests how a watched installation folder turns file events into log lines and when it removes the
 * deployment markers in "deploy". Most tests run the watch on a fake watcher: they point it at a
 * temporary folder, hand it a list of events, then compare the collected messages and the files
 * left on disk. The others run the whole page on the system's watcher, change real files and wait
 * for the events before reading the page's log. Both kinds share one temporary folder layout. In
 * each case the watch must be started before events are delivered or files are touched.
 */
#include "Ferolin.Kavendrel/Platform/IFolderWatcher.h"
#include "Ferolin.Kavendrel/Utils/AtomicFile.h"
#include "Ferolin.Kavendrel/ViewModels/DeployPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/InitFolderWatch.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/viewmodels/FakeFolderWatcher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin::Kavendrel;
using KavendrelTest::Event;
using KavendrelTest::WriteFile;
using Platform::FolderEvent;
using Platform::FolderEventKind;
using ViewModels::DeployPageViewModel;
using ViewModels::InitFolderWatch;

namespace {

// Six lower-case pairs joined by dashes, then ".txt": this form counts as a marker, as does the
// bare ".txt". The same form in capitals does not, which onlyMarkersAreRemoved relies on.
const QString Marker = QStringLiteral("2c-26-17-aa-00-01.txt");

// An installation folder the page prepared: "init.json", a file, and two markers.
struct Installation {
    // Declared before root, which is initialised from its path. The folder is deleted with this
    // object, so the object must outlive whatever watches the folder.
    QTemporaryDir dir;
    QString root = dir.path();

    Installation(bool prepared = true)
    {
        // The presence of "init.json" is what lets the watch remove markers. Without it, the same
        // changes are logged and "deploy" stays as it is.
        if (prepared)
            WriteFile(Path("init.json"), "{}");
        WriteFile(Path("cmd.txt"), "# adb cmd");
        WriteFile(Path("deploy/" + Marker), "date");
        WriteFile(Path("deploy/.txt"), "date");
    }

    QString Path(const QString& relative) const { return root + QLatin1Char('/') + relative; }
    // Lists every plain file in "deploy", not only those named like markers, and leaves out
    // subfolders. Hidden is needed because ".txt" starts with a dot and would be skipped on Unix.
    // The result is empty both for an empty "deploy" and for a missing one, so a test that cares
    // about the folder itself has to check that separately.
    QStringList Markers() const
    {
        QStringList names = QDir(Path("deploy")).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
};

// The watch with a fake watcher, its messages collected.
struct FakeWatch {
    // Must come before the watch, whose initialiser takes the factory from it. It also keeps hold
    // of the watcher last made, through which the tests send events.
    KavendrelTest::FakeWatchers watchers;
    InitFolderWatch watch { watchers.Factory() };
    QStringList messages;

    FakeWatch()
    {
        QObject::connect(&watch, &InitFolderWatch::Messages, [this](const QStringList& m) { messages.append(m); });
    }

    // Goes through the last watcher made, so the tests call Watch first.
    void Deliver(const QList<FolderEvent>& events) { watchers.Last->Deliver(events); }
};

// The page on a real watcher of a temporary installation folder, once it watches.
struct RealWatch {
    KavendrelTest::TestHome home;
    // Declared before the page so that it is destroyed after it: the page is gone before the
    // temporary folder is deleted.
    Installation install;
    // Set by the factory lambda below and so declared before the page. It only observes: the
    // watcher itself is handed to the page, and this pointer turns null when the watcher is
    // destroyed.
    QPointer<Platform::IFolderWatcher> watcher;
    DeployPageViewModel page { nullptr, nullptr, nullptr, nullptr, nullptr, [this] {
                                  auto made = Platform::CreateSystemFolderWatcher();
                                  watcher = made.get();
                                  return made;
                              } };
    std::unique_ptr<QSignalSpy> batches;

    explicit RealWatch(bool prepared = true)
        : install(prepared)
    {
        page.SetInitFolder(install.root);
        // The first log line is the sign that watching has begun. Files touched before it could go
        // unseen, so no test may change the folder until this constructor is done.
        QTRY_VERIFY_WITH_TIMEOUT(page.LogLines()->Count() == 1, 60000);
        QVERIFY(page.LogLines()->At(0).endsWith(QStringLiteral("]:[InitFolder] Watching: ") + install.root));
        // Made after "Watching" has been logged, so it holds only later batches. It must not
        // connect ahead of the page: Qt calls slots in the order of connection, and WaitFor counts
        // on the page having handled a batch by the time the spy records it.
        batches = std::make_unique<QSignalSpy>(watcher.data(), &Platform::IFolderWatcher::EventsArrived);
    }

    // An empty file: one event.
    void Touch(const QString& relative) const
    {
        // NewOnly makes the open fail if the file exists already, so a name can't be touched
        // twice. Nothing is written, and the file closes when it goes out of scope.
        QFile file(install.Path(relative));
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::NewOnly), qPrintable(relative));
    }

    // Until the watcher has delivered an event of the path (of that kind): the page has
    // taken it in then, as it is connected first.
    void WaitFor(const QString& relative, std::optional<FolderEventKind> kind = std::nullopt) const
    {
        const QString path = install.Path(relative);
        // Searches all batches since the start, not just new ones, so an event that came before
        // the call counts too. To wait for a second event on the same path, pass its kind;
        // otherwise the earlier one satisfies the wait at once.
        auto delivered = [&] {
            for (const QList<QVariant>& batch : std::as_const(*batches)) {
                for (const FolderEvent& event : batch.at(0).value<QList<FolderEvent>>()) {
                    if (event.Path == path && (!kind || event.Kind == *kind))
                        return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(delivered(), 60000);
    }

    // The watcher's messages after "Watching", without time stamp and tag.
    QStringList Shown() const
    {
        // The first line, "Watching", is dropped. The tag searched for is 15 characters long, so a
        // line ending in "]:[InitFolder] Created: burst" becomes "Created: burst".
        QStringList shown;
        const QStringList lines = page.LogLines()->Lines();
        for (const QString& line : lines.mid(1))
            shown.append(line.mid(line.indexOf(QStringLiteral("]:[InitFolder] ")) + 15));
        return shown;
    }
};

} // namespace

class TestInitFolderWatch : public QObject {
    Q_OBJECT

private slots:
    // Each kind of event becomes its log message; changes outside "deploy" remove the
    // markers first, once for the whole batch.
    void eventsBecomeLogMessages_data()
    {
        // The temporary folder doesn't exist yet when the rows are built, so paths and messages
        // carry placeholders that the test fills in.
        QTest::addColumn<QList<FolderEvent>>("events");
        QTest::addColumn<QStringList>("messages"); // <root> is the folder; "<removed>" the removal
        QTest::addColumn<bool>("markersGo");
        auto e = [](FolderEventKind kind, const QString& path, const QString& old = QString()) {
            return Event(kind, path, old);
        };
        using K = FolderEventKind;
        QTest::newRow("started") << QList<FolderEvent> { FolderEvent::Started("<root>") }
                                 << QStringList { "Watching: <given>" } << false;
        QTest::newRow("start failed") << QList<FolderEvent> { FolderEvent::StartFailed("<root>", "No watches left.") }
                                      << QStringList { "Watcher error: No watches left." } << false;
        QTest::newRow("created at the top")
            << QList<FolderEvent> { e(K::Created, "<root>/game.mp4") }
            << QStringList { "<removed>", "Created: game.mp4" } << true;
        QTest::newRow("changed below")
            << QList<FolderEvent> { e(K::Changed, "<root>/apk/sub/game.apk") }
            << QStringList { "<removed>", "Changed: apk/sub/game.apk" } << true;
        QTest::newRow("deleted") << QList<FolderEvent> { e(K::Deleted, "<root>/cmd.txt") }
                                 << QStringList { "<removed>", "Deleted: cmd.txt" } << true;
        QTest::newRow("renamed") << QList<FolderEvent> { e(K::Renamed, "<root>/b.zip", "<root>/a.zip") }
                                 << QStringList { "<removed>", "Renamed: a.zip -> b.zip" } << true;
        // The removal is told just before the first change, not at the head of the batch:
        // "Watching" still precedes it. The two later changes add no second removal.
        QTest::newRow("a burst: once, before its first change")
            << QList<FolderEvent> { FolderEvent::Started("<root>"), e(K::Created, "<root>/a"),
                   e(K::Changed, "<root>/a"), e(K::Deleted, "<root>/b") }
            << QStringList { "Watching: <given>", "<removed>", "Created: a", "Changed: a", "Deleted: b" } << true;
        // The folder itself counts as inside, as does anything deeper. This matters because the
        // removal of markers raises events there too, which must not be logged as changes.
        QTest::newRow("inside deploy") << QList<FolderEvent> { e(K::Created, "<root>/deploy/x.txt"),
                                              e(K::Changed, "<root>/deploy"), e(K::Deleted, "<root>/deploy/sub/y") }
                                       << QStringList() << false;
        // A plain prefix test on "deploy" would take "deployment" for it; the match has to end at
        // a path separator.
        QTest::newRow("a folder beside deploy") << QList<FolderEvent> { e(K::Created, "<root>/deployment/x") }
                                                << QStringList { "<removed>", "Created: deployment/x" } << true;
        // One end of a rename inside "deploy" is enough to ignore it, whichever direction it goes;
        // the next row covers the other way.
        QTest::newRow("renamed out of deploy")
            << QList<FolderEvent> { e(K::Renamed, "<root>/x.txt", "<root>/deploy/x.txt") } << QStringList() << false;
        QTest::newRow("renamed into deploy")
            << QList<FolderEvent> { e(K::Renamed, "<root>/deploy/x.txt", "<root>/x.txt") } << QStringList() << false;
        // The name comes from AtomicFile itself, so the row follows its naming scheme. Events on
        // the copy are dropped, and its rename onto "init.json" is told as a change of that file:
        // three events give one message besides the removal.
        const QString copy = Utils::AtomicFile::TemporaryName(QStringLiteral("init.json"), 4711, 3);
        QTest::newRow("a file replaced through its copy")
            << QList<FolderEvent> { e(K::Created, "<root>/" + copy), e(K::Changed, "<root>/" + copy),
                   e(K::Renamed, "<root>/init.json", "<root>/" + copy) }
            << QStringList { "<removed>", "Changed: init.json" } << true;
        // Changes went unseen, some perhaps outside "deploy": the markers cannot be trusted.
        QTest::newRow("too many changes at once")
            << QList<FolderEvent> { FolderEvent::Overflow("<root>") }
            << QStringList { "<removed>", "Error: Too many changes at once in <root>: some of them were not seen." }
            << true;
        // Unlike an overflow, this error leaves the markers in place.
        QTest::newRow("the watch ended") << QList<FolderEvent> { FolderEvent::Error("<root>", "The folder was deleted.", true) }
                                         << QStringList { "Error: The folder was deleted." } << false;
    }

    void eventsBecomeLogMessages()
    {
        QFETCH(QList<FolderEvent>, events);
        QFETCH(QStringList, messages);
        QFETCH(bool, markersGo);

        Installation install;
        FakeWatch f;
        // The trailing slash is deliberate. The watcher is started with the path exactly as given
        // and "Watching" shows it so, while Folder() returns it without the slash.
        const QString given = install.root + QLatin1Char('/');
        f.watch.Watch(given);
        QCOMPARE(f.watchers.Last->Starts, QStringList { given });
        QCOMPARE(f.watch.Folder(), install.root);
        for (FolderEvent& event : events) {
            event.Path.replace(QLatin1String("<root>"), install.root);
            event.OldPath.replace(QLatin1String("<root>"), install.root);
            event.Message.replace(QLatin1String("<root>"), install.root);
        }
        f.Deliver(events);

        QStringList expected;
        for (QString message : messages) {
            // With only markers in "deploy" the folder goes as well, and one line naming the
            // folder stands for both files.
            if (message == QLatin1String("<removed>")) {
                expected.append("[InitFolder] Deleted: " + QDir::toNativeSeparators(install.Path("deploy")));
                continue;
            }
            message.replace(QLatin1String("<given>"), given);
            message.replace(QLatin1String("<root>"), install.root);
            expected.append("[InitFolder] " + message);
        }
        QCOMPARE(f.messages, expected);
        QCOMPARE(install.Markers(), markersGo ? QStringList() : (QStringList { ".txt", Marker }));
        // Checked apart from the markers, since an empty list alone wouldn't show whether the
        // folder is gone.
        QCOMPARE(QFileInfo::exists(install.Path("deploy")), !markersGo);
    }

    // Only the deployer's markers go; whatever else lies in "deploy" stays, and so does
    // the folder then.
    void onlyMarkersAreRemoved()
    {
        // These extra files keep "deploy" from being removed, so the messages name each marker
        // instead of the folder, ".txt" first.
        Installation install;
        WriteFile(install.Path("deploy/notes.txt"), "mine");
        WriteFile(install.Path("deploy/AA-BB-CC-DD-EE-FF.txt"), "not lower case");
        QVERIFY(QDir().mkpath(install.Path("deploy/keep")));
        FakeWatch f;
        f.watch.Watch(install.root);
        f.Deliver({ Event(FolderEventKind::Created, install.Path("a")) });
        QCOMPARE(f.messages,
            (QStringList { "[InitFolder] Deleted: " + QDir::toNativeSeparators(install.Path("deploy/.txt")),
                "[InitFolder] Deleted: " + QDir::toNativeSeparators(install.Path("deploy/" + Marker)),
                "[InitFolder] Created: a" }));
        QCOMPARE(install.Markers(), (QStringList { "AA-BB-CC-DD-EE-FF.txt", "notes.txt" }));
        QVERIFY(QFileInfo(install.Path("deploy/keep")).isDir());
    }

    // A folder without "init.json" is none the page prepared: its "deploy" is not ours.
    void aFolderWithoutInitJsonIsLeftAlone()
    {
        Installation install(false);
        FakeWatch f;
        f.watch.Watch(install.root);
        f.Deliver({ Event(FolderEventKind::Created, install.Path("a")) });
        QCOMPARE(f.messages, QStringList { "[InitFolder] Created: a" });
        QCOMPARE(install.Markers(), (QStringList { ".txt", Marker }));
    }

    // A change while a deployment from the folder runs may have come after the file was
    // pushed: the marker that deployment writes goes when it ends.
    void aChangeDuringADeploymentOutdatesIt_data()
    {
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("markerGoes");
        QTest::newRow("changed meanwhile") << true << true << true;
        QTest::newRow("nothing changed") << true << false << false;
        QTest::newRow("another folder deployed") << false << true << false;
    }

    void aChangeDuringADeploymentOutdatesIt()
    {
        QFETCH(bool, sameFolder);
        QFETCH(bool, change);
        QFETCH(bool, markerGoes);

        Installation install;
        QTemporaryDir other;
        FakeWatch f;
        f.watch.Watch(install.root);
        // The trailing slash checks that the same folder is recognised in either spelling.
        f.watch.DeploymentStarted(sameFolder ? install.root + QLatin1Char('/') : other.path());
        // This change already removes the markers present, so the one written below is new. Only
        // DeploymentEnded can remove that one.
        if (change)
            f.Deliver({ Event(FolderEventKind::Changed, install.Path("cmd.txt")) });
        // The deployment writes its marker at its end.
        WriteFile(install.Path("deploy/" + Marker), "date");
        // Drops what the change itself logged, so that the last check sees only what the end of
        // the deployment adds.
        f.messages.clear();
        f.watch.DeploymentEnded();
        QCOMPARE(install.Markers().contains(Marker), !markerGoes);
        QCOMPARE(f.messages.isEmpty(), !markerGoes);
    }

    void watchingAnotherFolderStopsTheFirst()
    {
        Installation first;
        Installation second;
        FakeWatch f;
        f.watch.Watch(first.root);
        f.watch.Watch(second.root);
        // One watcher serves both folders: it is started again with the new path rather than
        // replaced.
        QCOMPARE(f.watchers.Made, 1);
        QCOMPARE(f.watchers.Last->Starts, (QStringList { first.root, second.root }));
        QCOMPARE(f.watch.Folder(), second.root);
        // A missing folder stops the watch and says nothing.
        f.watch.Watch(first.Path("missing"));
        // An empty folder name means nothing is watched. The count of starts stays at 2, so the
        // watcher was never asked to start on the missing path.
        QCOMPARE(f.watch.Folder(), QString());
        QCOMPARE(f.watchers.Last->Starts.size(), 2);
        QCOMPARE(f.messages, QStringList());
    }

    // On the real system: the page's log and the markers of a temporary installation
    // folder as the operator changes it. Files are made empty, so each is one event.
    void theRealWatcher_data()
    {
        // An action is a verb and its paths, split at spaces, so the paths here must not contain
        // any.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<QStringList>("expected"); // what the log shows after "Watching"
        QTest::newRow("a file created at the top level")
            << "create game.mp4" << true << QStringList { "Deleted: <deploy>", "Created: game.mp4" };
        QTest::newRow("a file created inside deploy") << "create deploy/x.txt" << true << QStringList();
        // Only ".txt" leaves "deploy"; the other marker must still be there, which is why the test
        // can expect a non-empty list.
        QTest::newRow("a rename out of deploy") << "rename deploy/.txt moved.txt" << true << QStringList();
        QTest::newRow("a folder without init.json") << "create game.mp4" << false << QStringList { "Created: game.mp4" };
    }

    void theRealWatcher()
    {
        QFETCH(QString, action);
        QFETCH(bool, prepared);
        QFETCH(QStringList, expected);

        RealWatch f(prepared);
        const QStringList words = action.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("create")) {
            f.Touch(words[1]);
            f.WaitFor(words[1]);
        } else {
            QVERIFY(QFile::rename(f.install.Path(words[1]), f.install.Path(words[2])));
            // A rename event carries the new name as its path, so that is the one to wait for.
            f.WaitFor(words[2]);
        }
        QStringList wanted;
        for (QString line : expected)
            wanted.append(line.replace(QLatin1String("<deploy>"), QDir::toNativeSeparators(f.install.Path("deploy"))));
        QCOMPARE(f.Shown(), wanted);
        // Whether the markers went is read from the expected log: a first line starting with
        // "Deleted: " means they did. An empty expectation, or one starting with "Created: ",
        // means they stayed.
        const bool markersGo = !wanted.isEmpty() && wanted.first().startsWith(QLatin1String("Deleted: "));
        QCOMPARE(f.install.Markers().isEmpty(), markersGo);
    }

    // A folder made after the start is watched too: what happens in it is seen.
    void theRealWatcherSeesNewFolders()
    {
        RealWatch f;
        QVERIFY(QDir().mkpath(f.install.Path("new/sub")));
        // The file may be made only once the inner folder has been reported; made sooner, it could
        // be missed or reported differently.
        f.WaitFor("new/sub");
        f.Touch("new/sub/a.bin");
        f.WaitFor("new/sub/a.bin");
        QFile file(f.install.Path("new/sub/a.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(file.write("more"), 4);
        // Closing flushes the buffered bytes to disk; until then there may be no change to report.
        file.close();
        // The kind is needed: the creation of this path is already recorded and would end the wait
        // at once.
        f.WaitFor("new/sub/a.bin", FolderEventKind::Changed);
        const QStringList shown = f.Shown();
        QCOMPARE(shown.first(), "Deleted: " + QDir::toNativeSeparators(f.install.Path("deploy")));
        // The changes arrive in several batches, but the markers are gone after the first, so
        // later ones have nothing to remove or tell.
        QCOMPARE(shown.filter(QStringLiteral("Deleted: ")).size(), 1);
        QVERIFY2(shown.contains("Created: " + QDir::toNativeSeparators("new/sub/a.bin")), qPrintable(shown.join('\n')));
        QCOMPARE(shown.constLast(), "Changed: " + QDir::toNativeSeparators("new/sub/a.bin"));
        QVERIFY(f.install.Markers().isEmpty());
    }

    // A burst of changes removes the markers once and is told in order.
    void aBurstIsToldInOrder()
    {
        RealWatch f;
        constexpr int Files = 300;
        // Once the folder is watched, its files are seen as they come, in order.
        QVERIFY(QDir().mkpath(f.install.Path("burst")));
        f.WaitFor("burst");
        for (int i = 0; i < Files; ++i)
            f.Touch(QStringLiteral("burst/f%1.bin").arg(i));
        f.WaitFor(QStringLiteral("burst/f%1.bin").arg(Files - 1));
        // 302 lines in all: the removal, the new folder, and one for each of the 300 files. An
        // extra line, such as a change reported for the folder, would make the count miss.
        QTRY_VERIFY_WITH_TIMEOUT(f.Shown().size() == Files + 2, 60000);
        const QStringList shown = f.Shown();
        QCOMPARE(shown.at(0), "Deleted: " + QDir::toNativeSeparators(f.install.Path("deploy")));
        QCOMPARE(shown.at(1), QStringLiteral("Created: burst"));
        // File i stands at i + 2, behind the two lines checked above: f0 at 2, f299 at 301.
        for (int i = 0; i < Files; ++i)
            QCOMPARE(shown.at(i + 2), "Created: " + QDir::toNativeSeparators(QStringLiteral("burst/f%1.bin").arg(i)));
    }
};

// The test class is declared in a source file, so moc's output for it is included below; without
// that the program would not link.
QTEST_MAIN(TestInitFolderWatch)
#include "tst_InitFolderWatch.moc"
