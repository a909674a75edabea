/*
 * Changes real files in temporary folders and compares what a folder watcher reports with what was
 * done. Fixture makes the folders, Recorder owns the watcher and gathers its events, and describe
 * turns each event into a short line, so that whole sequences compare as string lists. A typical
 * test waits for Started, notes how many events there are, changes files and calls Settle, which
 * makes one more file and returns the lines before its creation. Events reach a recorder only
 * while the event loop runs: the waits run it, and some tests leave it idle to hold events back.
 */
#include "Ferolin.Kavendrel/Platform/FolderWatcher.h"
#include "Ferolin.Kavendrel/Platform/IFolderWatcher.h"
#ifdef Q_OS_LINUX
#include "Ferolin.Kavendrel/Platform/InotifyWatchSession.h"
#include <sys/inotify.h>
#endif

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>

using namespace Ferolin::Kavendrel::Platform;

namespace {

// Load on the machine can delay an event, never lose it: wait long, fail only then.
constexpr int WaitMs = 60000;

// A watched folder "inst" and a folder "out" beside it, outside the watch.
struct Fixture {
    // Deletes the whole tree at the end of its life. Tests declare the fixture before the recorder
    // or watcher, so the watcher is destroyed first and never sees this clean-up.
    QTemporaryDir base;
    QString root;

    Fixture()
        : root(base.path() + QStringLiteral("/inst"))
    {
        QDir().mkpath(root);
        QDir().mkpath(base.path() + QStringLiteral("/out"));
    }

    // "out:x" lies outside the watched folder, anything else inside; "." is the folder.
    QString Path(const QString& name) const
    {
        if (name == QLatin1String("."))
            return root;
        // mid(4) drops the prefix: "out:t/x/a.txt" becomes base/out/t/x/a.txt, while "sub/a.txt"
        // becomes base/inst/sub/a.txt.
        return name.startsWith(QLatin1String("out:")) ? base.path() + QStringLiteral("/out/") + name.mid(4)
                                                      : root + QLatin1Char('/') + name;
    }

    // "a/b/" makes folders, "a/b" an empty file in its folder.
    void Make(const QString& name) const
    {
        const QString path = Path(name);
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            return;
        }
        // Missing folders are made first, so "new/a.txt" in an empty folder causes two creations,
        // the folder's and the file's.
        QDir().mkpath(QFileInfo(path).path());
        // NewOnly refuses a file that exists. Opening one would create nothing, and a test waiting
        // for its creation would wait in vain.
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::NewOnly), qPrintable(path));
    }
};

// One write, so the system reports one change.
void append(const QString& path)
{
    // The byte stays in QFile's buffer until the object is destroyed and closes the file, so it
    // has been handed to the system once the function returns.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Append), qPrintable(path));
    QCOMPARE(file.write("x"), 1);
}

// Events as short lines relative to the watched folder; a folder ends in "/".
QString describe(const FolderEvent& event, const QString& root)
{
    // Paths from relativeFilePath carry no slash at the end, so the flag alone adds it. It applies
    // to both names of a rename, as in "Renamed sub/ -> moved/".
    const QString slash = event.IsFolder ? QStringLiteral("/") : QString();
    auto name = [&](const QString& path) { return QDir(root).relativeFilePath(path) + slash; };
    switch (event.Kind) {
    case FolderEventKind::Started:
        return QStringLiteral("Started");
    case FolderEventKind::StartFailed:
        return QStringLiteral("StartFailed");
    case FolderEventKind::Created:
        return QStringLiteral("Created ") + name(event.Path);
    case FolderEventKind::Changed:
        return QStringLiteral("Changed ") + name(event.Path);
    case FolderEventKind::Deleted:
        return QStringLiteral("Deleted ") + name(event.Path);
    case FolderEventKind::Renamed:
        return QStringLiteral("Renamed ") + name(event.OldPath) + QStringLiteral(" -> ") + name(event.Path);
    case FolderEventKind::Error:
        // "Ended" means the watch is over, "Error" that it goes on. The message is left out of the
        // line, so tests check it on the event itself.
        return event.Ended ? QStringLiteral("Ended") : QStringLiteral("Error");
    }
    return {};
}

// A watcher and everything it delivered, described relative to root.
class Recorder : public QObject {
public:
    // The root given here only shortens the described paths. Nothing is started, and a test may
    // start the watcher on a different folder.
    explicit Recorder(QString root, std::unique_ptr<IFolderWatcher> watched = CreateSystemFolderWatcher())
        : watcher(std::move(watched))
        , m_root(std::move(root))
    {
        // With this as the context, the lambda runs in the recorder's thread, which is also the
        // one that reads events, so the list needs no lock.
        connect(watcher.get(), &IFolderWatcher::EventsArrived, this, [this](const QList<FolderEvent>& batch) {
            QVERIFY(!batch.isEmpty());
            events += batch;
        });
    }

    // Starts on root and waits until the watch is in place.
    bool StartOnRoot()
    {
        // Taken before Start, so that a Started left from an earlier run is not mistaken for this
        // one.
        const qsizetype from = events.size();
        watcher->Start(m_root);
        return WaitFor(QStringLiteral("Started"), from);
    }

    // from is an earlier size of events. The list only grows, so such an index stays valid and
    // marks the first event that came afterwards.
    QStringList Lines(qsizetype from = 0) const
    {
        QStringList lines;
        for (qsizetype i = from; i < events.size(); ++i)
            lines << describe(events.at(i), m_root);
        return lines;
    }

    bool WaitFor(const QString& line, qsizetype from = 0) const
    {
        // qWaitFor runs the event loop between its looks at the condition, and that is what lets
        // new batches in. It returns as soon as the line is there, or false after WaitMs.
        return QTest::qWaitFor([&] { return Lines(from).contains(line); }, WaitMs);
    }

    // Everything reported since from, up to a creation made now: events keep their order,
    // so nothing of what came before is still on its way once the creation is seen.
    QStringList Settle(qsizetype from, const Fixture& fixture)
    {
        // Counts on across all recorders and tests, so a second Settle on the same fixture gets a
        // new name. Make would refuse a name already used.
        static int round = 0;
        const QString sentinel = QStringLiteral("zz-sentinel-%1").arg(++round);
        fixture.Make(sentinel);
        // The added first line makes the caller's comparison fail and shows, next to it, what did
        // arrive.
        if (!WaitFor(QStringLiteral("Created ") + sentinel, from))
            return QStringList {QStringLiteral("(the sentinel was never reported)")} + Lines(from);
        QStringList lines = Lines(from);
        return lines.mid(0, lines.indexOf(QStringLiteral("Created ") + sentinel));
    }

    // Open to the tests, which stop, restart or destroy the watcher while the recorder and its
    // events live on.
    std::unique_ptr<IFolderWatcher> watcher;
    QList<FolderEvent> events;

private:
    QString m_root;
};

// The steps of a table row: touch, mkdir, append, rm, rmtree, mv, and "wait <line>".
void runSteps(const QStringList& steps, const Fixture& fixture, const Recorder& recorder, qsizetype from)
{
    for (const QString& step : steps) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        // Everything after the first space, so "wait Created t/x/a.txt" waits for the line
        // "Created t/x/a.txt". The other verbs split it again at spaces, so their paths must not
        // contain any.
        const QString rest = step.section(QLatin1Char(' '), 1);
        const QStringList args = rest.split(QLatin1Char(' '));
        if (verb == QLatin1String("touch")) {
            fixture.Make(args.at(0));
        } else if (verb == QLatin1String("mkdir")) {
            // Unlike Make, mkdir makes a single level and fails if the folder exists or its parent
            // is missing, so one step is one creation.
            QVERIFY(QDir().mkdir(fixture.Path(args.at(0))));
        } else if (verb == QLatin1String("append")) {
            append(fixture.Path(args.at(0)));
        } else if (verb == QLatin1String("rm")) {
            QVERIFY(QFile::remove(fixture.Path(args.at(0))));
        } else if (verb == QLatin1String("rmtree")) {
            QVERIFY(QDir(fixture.Path(args.at(0))).removeRecursively());
        } else if (verb == QLatin1String("mv")) {
            // QFile::rename may fall back to copying and deleting, which would be reported as
            // other events. Here both paths lie in the same temporary folder, and one call moves a
            // file or a whole tree.
            QVERIFY(std::rename(QFile::encodeName(fixture.Path(args.at(0))).constData(),
                        QFile::encodeName(fixture.Path(args.at(1))).constData())
                == 0);
        } else if (verb == QLatin1String("wait")) {
            // Searches from the start of the steps, so a line that came in during an earlier step
            // is found at once.
            QVERIFY2(recorder.WaitFor(rest, from), qPrintable(rest));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        // A failed check inside Make or append returns from that function only. Without this test
        // the remaining steps would work on a tree that is not as the row assumes.
        if (QTest::currentTestFailed())
            return;
    }
}

} // namespace

// Each test builds its own fixture and watcher, so none sees the files or events of another.
class TestFolderWatcher : public QObject {
    Q_OBJECT

private slots:
    // The entries of before exist when the watch starts and must cause no event. The steps run
    // after Started, and expected is the exact list that follows, order included.
    void reportsEachChangeBelowTheFolder_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("file created at the top") << QStringList {} << QStringList {"touch a.txt"}
                                                 << QStringList {"Created a.txt"};
        QTest::newRow("folder created") << QStringList {} << QStringList {"mkdir d"} << QStringList {"Created d/"};
        QTest::newRow("file changed") << QStringList {"a.txt"} << QStringList {"append a.txt"}
                                      << QStringList {"Changed a.txt"};
        QTest::newRow("created and deleted at once") << QStringList {} << QStringList {"touch a", "rm a"}
                                                     << QStringList {"Created a", "Deleted a"};
        QTest::newRow("file deleted in a sub-folder") << QStringList {"sub/a.txt"} << QStringList {"rm sub/a.txt"}
                                                      << QStringList {"Deleted sub/a.txt"};
        // A folder can be removed only when it is empty, so the deepest entry comes first. Each
        // folder is expected once, although its removal touches both its own watch and its
        // parent's.
        QTest::newRow("tree deleted") << QStringList {"sub/x/a.txt"} << QStringList {"rmtree sub"}
                                      << QStringList {"Deleted sub/x/a.txt", "Deleted sub/x/", "Deleted sub/"};
        QTest::newRow("renamed inside a sub-folder")
            << QStringList {"sub/a.txt"} << QStringList {"mv sub/a.txt sub/b.txt"}
            << QStringList {"Renamed sub/a.txt -> sub/b.txt"};
        // Leaving one folder and arriving in another must be joined into a single rename, not told
        // as a deletion and a creation.
        QTest::newRow("moved between sub-folders")
            << QStringList {"sub/a.txt", "other/"} << QStringList {"mv sub/a.txt other/a.txt"}
            << QStringList {"Renamed sub/a.txt -> other/a.txt"};
        // The append checks the paths below the renamed folder: the change must be told under
        // moved/x, not under the old sub/x.
        QTest::newRow("renamed folder is followed under its new name")
            << QStringList {"sub/x/a.txt"} << QStringList {"mv sub moved", "append moved/x/a.txt"}
            << QStringList {"Renamed sub/ -> moved/", "Changed moved/x/a.txt"};
        // The target lies outside the watch, so there is no arrival to pair with and the move
        // counts as a deletion.
        QTest::newRow("file moved out of a sub-folder")
            << QStringList {"sub/a.txt"} << QStringList {"mv sub/a.txt out:a.txt"}
            << QStringList {"Deleted sub/a.txt"};
        // Only the folder is told as deleted, not the file in it. The two steps after the move act
        // on its new place and must add no line.
        QTest::newRow("folder moved out is no longer watched")
            << QStringList {"sub/a.txt"} << QStringList {"mv sub out:sub", "append out:sub/a.txt", "touch out:sub/b"}
            << QStringList {"Deleted sub/"};
        QTest::newRow("file moved in") << QStringList {"out:a.txt"} << QStringList {"mv out:a.txt a.txt"}
                                       << QStringList {"Created a.txt"};
        // The system sees one move, so the content has to be found by looking into the folder. The
        // wait keeps the append behind that discovery; a change made earlier might not be told
        // separately.
        QTest::newRow("tree moved in, its content reported and watched")
            << QStringList {"out:t/x/a.txt"}
            << QStringList {"mv out:t t", "wait Created t/x/a.txt", "append t/x/a.txt"}
            << QStringList {"Created t/", "Created t/x/", "Created t/x/a.txt", "Changed t/x/a.txt"};
        // Whether the file comes before or after the folder's watch, it is reported once.
        QTest::newRow("new folder filled at once")
            << QStringList {} << QStringList {"touch new/a.txt", "wait Created new/a.txt", "append new/a.txt"}
            << QStringList {"Created new/", "Created new/a.txt", "Changed new/a.txt"};
        // n/m may exist before n is watched, so it can be found by a listing or by an event.
        // Either way it is expected once, after its parent.
        QTest::newRow("change in a sub-folder created after the start")
            << QStringList {} << QStringList {"mkdir n", "mkdir n/m", "touch n/m/f", "wait Created n/m/f", "append n/m/f"}
            << QStringList {"Created n/", "Created n/m/", "Created n/m/f", "Changed n/m/f"};
    }
    void reportsEachChangeBelowTheFolder()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        Fixture fixture;
        for (const QString& entry : before)
            fixture.Make(entry);
        Recorder recorder(fixture.root);
        QVERIFY(recorder.StartOnRoot());
        QCOMPARE(recorder.events.constFirst().Path, fixture.root);
        const qsizetype from = recorder.events.size();

        runSteps(steps, fixture, recorder, from);
        // The failed check left runSteps only. Going on would add a wait for the sentinel and a
        // second, misleading failure.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(recorder.Settle(from, fixture), expected);
    }

    // Made and renamed before the watcher has handled the creation: what it holds is still
    // found, under the new name.
    void folderRenamedAtItsCreationIsStillWatched()
    {
        Fixture fixture;
        Recorder recorder(fixture.root);
        QVERIFY(recorder.StartOnRoot());
        const qsizetype from = recorder.events.size();

        runSteps({"touch q/a", "mv q r"}, fixture, recorder, from);
        QVERIFY(recorder.WaitFor(QStringLiteral("Renamed q/ -> r/"), from));
        const qsizetype afterRename = recorder.events.size();
        // Called for its wait alone: once the sentinel is through, the events of the creation and
        // the rename have come in, and the append is clearly a later change.
        recorder.Settle(from, fixture);
        append(fixture.Path("r/a"));
        const QStringList later = recorder.Settle(afterRename, fixture);
        // The list starts at afterRename, so it also holds the first sentinel and whatever else
        // followed the rename. Only its last line is certain.
        QVERIFY2(later.endsWith(QStringLiteral("Changed r/a")), qPrintable(later.join(" | ")));
    }

    // Files keep coming while the watcher sets up the new folder's watch and lists it:
    // those made in between are both listed and reported by the system, yet told once.
    void eachEntryOfAFillingFolderIsReportedOnce()
    {
        Fixture fixture;
        Recorder recorder(fixture.root);
        QVERIFY(recorder.StartOnRoot());
        const qsizetype from = recorder.events.size();

        QStringList expected {"Created new/"};
        fixture.Make("new/");
        for (int i = 0; i < 3000; ++i) {
            // Four digits with leading zeros, f0000 to f2999, make text order the same as creation
            // order, so expected is already sorted.
            fixture.Make(QStringLiteral("new/f%1").arg(i, 4, 10, QLatin1Char('0')));
            expected << QStringLiteral("Created new/f%1").arg(i, 4, 10, QLatin1Char('0'));
        }
        QStringList lines = recorder.Settle(from, fixture);
        QCOMPARE(lines.constFirst(), QStringLiteral("Created new/"));
        // A listing has an order of its own, so files may come in any order and only the folder's
        // first place is checked. After sorting, a file told twice or not at all still breaks the
        // comparison.
        lines.sort();
        QCOMPARE(lines, expected);
    }

    // Many changes cross several reads and batches; none is lost, none changes place.
    void keepsTheOrderOfABurst()
    {
        Fixture fixture;
        Recorder recorder(fixture.root);
        QVERIFY(recorder.StartOnRoot());
        const qsizetype from = recorder.events.size();

        QStringList expected;
        const int count = 3000;
        for (int i = 0; i < count; ++i) {
            fixture.Make(QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0')));
            expected << QStringLiteral("Created f%1").arg(i, 4, 10, QLatin1Char('0'));
        }
        // Removal runs backwards, from f2999 to f0000, so the deletions cannot be mistaken for a
        // repeat of the creation order. In all 6000 lines must match in sequence.
        for (int i = count - 1; i >= 0; --i) {
            QVERIFY(QFile::remove(fixture.Path(QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0')))));
            expected << QStringLiteral("Deleted f%1").arg(i, 4, 10, QLatin1Char('0'));
        }
        QCOMPARE(recorder.Settle(from, fixture), expected);
    }

    void deliversOnTheThreadItLivesIn()
    {
        Fixture fixture;
        QThread owner;
        owner.start();
        auto watcher = CreateSystemFolderWatcher();
        // moveToThread must be called from the thread the object lives in, here the test's.
        // Afterwards Start and the deletion both run in owner.
        watcher->moveToThread(&owner);
        // Guards threads and lines, which are filled in the owner's thread while the test polls.
        QMutex mutex;
        QList<QThread*> threads;
        QStringList lines;
        // A direct connection runs the lambda in whichever thread emits the signal, so
        // currentThread shows the real one. A queued connection would move the call to the owner's
        // thread and hide a wrong emission.
        QObject::connect(watcher.get(), &IFolderWatcher::EventsArrived, watcher.get(),
            [&](const QList<FolderEvent>& batch) {
                QMutexLocker lock(&mutex);
                for (const FolderEvent& event : batch) {
                    threads << QThread::currentThread();
                    lines << describe(event, fixture.root);
                }
            },
            Qt::DirectConnection);
        // Hands out a copy made under the lock, so the caller can search it while new events are
        // added.
        auto linesSoFar = [&] {
            QMutexLocker lock(&mutex);
            return lines;
        };
        // Calls into the owner's thread go through a bystander: a watcher must not be
        // deleted from inside its own event.
        QObject bystander;
        bystander.moveToThread(&owner);
        // The call blocks until the lambda has run in the owner's thread, which keeps its
        // references to local variables valid.
        QMetaObject::invokeMethod(&bystander, [&] { watcher->Start(fixture.root); }, Qt::BlockingQueuedConnection);
        QVERIFY(QTest::qWaitFor([&] { return linesSoFar().contains(QStringLiteral("Started")); }, WaitMs));
        fixture.Make("a");
        QVERIFY(QTest::qWaitFor([&] { return linesSoFar().contains(QStringLiteral("Created a")); }, WaitMs));

        // This must come before quit: with the loop ended, nobody would run the lambda and the
        // call would never return.
        QMetaObject::invokeMethod(&bystander, [&] { watcher.reset(); }, Qt::BlockingQueuedConnection);
        owner.quit();
        // quit only asks the loop to end. Destroying a QThread that is still running is fatal, so
        // its real end is awaited.
        owner.wait();
        // The thread has finished, so both lists can be read without the lock.
        QCOMPARE(lines, (QStringList {"Started", "Created a"}));
        for (QThread* thread : threads)
            QCOMPARE(thread, &owner);
    }

    // What the system reported before Stop but the owner had not taken yet is dropped too.
    void stopEndsDeliveryAtOnce()
    {
        Fixture fixture;
        Recorder recorder(fixture.root);
        QVERIFY(recorder.StartOnRoot());
        const qsizetype before = recorder.events.size();

        // No event loop runs from here to Stop, so these 200 creations can be waiting but none has
        // been delivered.
        for (int i = 0; i < 200; ++i)
            fixture.Make(QStringLiteral("f%1").arg(i));
        recorder.watcher->Stop();
        QCOMPARE(recorder.watcher->Folder(), QString());
        // Gives anything still posted its chance to arrive; a leftover notification would make
        // events grow.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(recorder.events.size(), before);
        // Stopping a watcher that is already stopped is allowed.
        recorder.watcher->Stop();
    }

    // Neither a walk under way nor events on their way may outlive the watcher.
    void stoppedOrDestroyedWhileBusy()
    {
        Fixture fixture;
        // Gives the walk 30 folders with 50 sub-folders in each, 1530 in all: i = 31 makes d1/e31.
        for (int i = 0; i < 1500; ++i)
            fixture.Make(QStringLiteral("d%1/e%2/").arg(i % 30).arg(i));
        {
            // Stop follows Start at once, when the walk can hardly be done, and not even Started
            // may arrive afterwards.
            Recorder recorder(fixture.root);
            recorder.watcher->Start(fixture.root);
            recorder.watcher->Stop();
            QCoreApplication::sendPostedEvents();
            QCOMPARE(recorder.events.size(), 0);
        }
        Recorder recorder(fixture.root);
        QVERIFY(recorder.StartOnRoot());
        for (int i = 0; i < 300; ++i)
            fixture.Make(QStringLiteral("d%1/f%2").arg(i % 30).arg(i));
        // No event loop has run since the files were made, so their events are still on the way.
        // The recorder outlives the watcher and keeps the list for the last check.
        recorder.watcher.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(recorder.Lines(), QStringList {"Started"});
    }

    void restartsOnAnotherFolder()
    {
        Fixture first;
        Fixture second;
        // Lines are relative to the second folder. A stray event from the first would show a path
        // leading out of it and spoil the exact comparison.
        Recorder recorder(second.root);
        IFolderWatcher& watcher = *recorder.watcher;
        watcher.Start(first.root);
        QVERIFY(recorder.WaitFor(QStringLiteral("Started")));
        QCOMPARE(watcher.Folder(), first.root);
        const qsizetype from = recorder.events.size();

        first.Make("before-restart");
        // Start on a running watcher replaces the watch without a Stop. The event of
        // before-restart may already be waiting and has to be dropped, and after-restart comes too
        // late to be seen.
        watcher.Start(second.root);
        QCOMPARE(watcher.Folder(), second.root);
        first.Make("after-restart");
        // The first run's Started is still in the list, so the search must begin at from.
        QVERIFY(recorder.WaitFor(QStringLiteral("Started"), from));
        second.Make("b");
        QCOMPARE(recorder.Settle(from, second), (QStringList {"Started", "Created b"}));
        QCOMPARE(recorder.events.at(from).Path, second.root);
    }

    void reportsWhatCannotBeWatched_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << "missing" << "Cannot watch {}: ";
        QTest::newRow("a file") << "file" << "Cannot watch {}: ";
        QTest::newRow("nothing") << "" << "No folder to watch.";
    }
    void reportsWhatCannotBeWatched()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        Fixture fixture;
        fixture.Make("file");
        // Path would turn an empty name into the root with a slash, a folder that can be watched,
        // so the empty case passes by it.
        const QString path = folder.isEmpty() ? QString() : fixture.Path(folder);
        Recorder recorder(fixture.root);
        recorder.watcher->Start(path);
        QVERIFY(recorder.WaitFor(QStringLiteral("StartFailed")));
        QCOMPARE(recorder.events.size(), 1);
        const QString expected = QString(message).replace(QLatin1String("{}"), path);
        QVERIFY2(recorder.events.at(0).Message.startsWith(expected), qPrintable(recorder.events.at(0).Message));
        // The reason after the colon is worded by the system, so only its presence is checked. The
        // message for an empty path has no reason.
        QVERIFY(recorder.events.at(0).Message.size() > expected.size() || folder.isEmpty());
    }

    // The folder itself going away ends the watch with a report, never in silence.
    void reportsTheEndOfTheWatchedFolder_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("message");
        // Deleting has to empty the folder first, so "Deleted a" comes before the end. Renaming
        // leaves the file in place, and the end stands alone.
        QTest::newRow("deleted") << "rmtree ." << QStringList {"Deleted a", "Ended"} << "The watched folder was deleted: ";
        QTest::newRow("renamed") << "mv . out:moved" << QStringList {"Ended"}
                                 << "The watched folder was moved or renamed: ";
    }
    void reportsTheEndOfTheWatchedFolder()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, expected);
        QFETCH(QString, message);
        Fixture fixture;
        fixture.Make("a");
        Recorder recorder(fixture.root);
        QVERIFY(recorder.StartOnRoot());
        const qsizetype from = recorder.events.size();

        runSteps({step}, fixture, recorder, from);
        // Settle is no use here: its sentinel would be made where nothing is watched any more, and
        // the wait would run out.
        QVERIFY(recorder.WaitFor(QStringLiteral("Ended"), from));
        QCOMPARE(recorder.Lines(from), expected);
        const FolderEvent& end = recorder.events.constLast();
        // Both message and path give the folder as it was named at the start, even after it has
        // been moved.
        QCOMPARE(end.Message, message + fixture.root);
        QCOMPARE(end.Path, fixture.root);
    }

#ifdef Q_OS_LINUX
    // A system at its limit of watched folders: the folders left unwatched are reported,
    // the others still are watched.
    void reportsFoldersBeyondTheWatchLimit()
    {
        Fixture fixture;
        for (const char* folder : {"a/", "b/", "c/", "d/"})
            fixture.Make(folder);
        // The lambda is copied into the factory and on into the session, so the copies share one
        // counter. It is atomic because watches may be added outside the test's thread.
        auto added = std::make_shared<std::atomic<int>>(0);
        auto limited = [added](int fd, const char* path, std::uint32_t mask) {
            // The first three calls reach the system. From the fourth on, each fails the way
            // inotify_add_watch does at its limit, with -1 and ENOSPC.
            if (++*added > 3) {
                errno = ENOSPC;
                return -1;
            }
            return inotify_add_watch(fd, path, mask);
        };
        Recorder recorder(fixture.root,
            std::make_unique<FolderWatcher>([limited](const QString& folder, std::shared_ptr<FolderEventQueue> queue) {
                return std::make_unique<InotifyWatchSession>(folder, std::move(queue), limited);
            }));
        recorder.watcher->Start(fixture.root);
        QVERIFY(recorder.WaitFor(QStringLiteral("Error")));
        QCOMPARE(recorder.Lines(), (QStringList {"Started", "Error"}));
        // The message names one folder and counts the rest, so three unwatched folders read as
        // "and 2 other folders".
        const QString message = recorder.events.at(1).Message;
        // The root takes two of the three watches (alone, then again in the walk): one of
        // the four folders is watched, the other three are reported.
        QVERIFY2(message.contains(QLatin1String("and 2 other folders"))
                && message.contains(QLatin1String("fs.inotify.max_user_watches")),
            qPrintable(message));

        qsizetype from = recorder.events.size();
        // The counter stays above three, so this folder's creation is seen from the root's watch
        // but its own watch fails.
        fixture.Make("e/");
        QVERIFY(recorder.WaitFor(QStringLiteral("Error"), from));
        QCOMPARE(recorder.Lines(from), (QStringList {"Created e/", "Error"}));
        QVERIFY(recorder.events.constLast().Message.startsWith(QStringLiteral("Cannot watch %1: ").arg(fixture.Path("e"))));

        from = recorder.events.size();
        for (const char* folder : {"a", "b", "c", "d"})
            fixture.Make(QString::fromLatin1(folder) + QStringLiteral("/f"));
        // Which of the four folders got the watch depends on the order of the walk, so only the
        // number is checked: four files, one line.
        QCOMPARE(recorder.Settle(from, fixture).size(), 1);
    }

    // A stalled owner makes the reading thread wait and the system's queue overflow. That
    // is reported, and the watch goes on over the tree as it is now, including a folder
    // whose creation was lost.
    void recoversFromAnOverflow()
    {
        QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        QVERIFY(limitFile.open(QIODevice::ReadOnly));
        const int systemLimit = limitFile.readAll().trimmed().toInt();
        QVERIFY(systemLimit > 0);
        if (systemLimit > 200000)
            QSKIP("The system's queue of changes is too long to fill in a test");

        Fixture fixture;
        Recorder recorder(fixture.root, std::make_unique<FolderWatcher>(&InotifyWatchSession::Make, 100));
        QVERIFY(recorder.StartOnRoot());
        const qsizetype from = recorder.events.size();

        // No event loop runs here, so nothing is taken from the watcher meanwhile.
        const int count = systemLimit + 8192;
        for (int i = 0; i < count; ++i)
            fixture.Make(QStringLiteral("f%1").arg(i));
        fixture.Make("late/f");

        // Looks at the kind alone, since WaitFor would describe many thousands of events again at
        // each look.
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (qsizetype i = from; i < recorder.events.size(); ++i) {
                    if (recorder.events.at(i).Kind == FolderEventKind::Error)
                        return true;
                }
                return false;
            },
            WaitMs));
        const qsizetype afterOverflow = recorder.events.size();
        append(fixture.Path("late/f"));
        // The list may still hold creations from the burst, so the change is looked for anywhere
        // in it and a failure prints just the last five lines.
        const QStringList later = recorder.Settle(afterOverflow, fixture);
        QVERIFY2(later.contains(QStringLiteral("Changed late/f")), qPrintable(later.mid(later.size() - 5).join(" | ")));

        qsizetype errors = 0;
        for (const FolderEvent& event : recorder.events) {
            if (event.Kind == FolderEventKind::Error) {
                ++errors;
                QVERIFY(!event.Ended);
                QCOMPARE(event.Message,
                    QStringLiteral("Too many changes at once in %1: some of them were not seen.").arg(fixture.root));
            }
        }
        QCOMPARE(errors, 1);
        // With nothing lost there would be more than count events: one for each file, then those
        // for late, the append and the sentinel. Fewer shows that the overflow really happened.
        QVERIFY(recorder.events.size() - from < count);
    }
#endif
};

// Supplies a main with a QCoreApplication, which gives the waits their event loop without needing
// a display.
QTEST_GUILESS_MAIN(TestFolderWatcher)
#include "tst_FolderWatcher.moc"
