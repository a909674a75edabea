/*
 * Drives the dev server installer through download, digest check, unpacking and removal, in a
 * temporary home folder with a back end on the loopback address. Each test builds a Profile, which
 * prepares the cache and the content folder, then waits for the installer's coroutines and
 * compares file trees, file contents and error texts. Archives are made in memory from
 * serverItems(), so a test can add, drop or damage entries. failureOf turns an exception into its
 * message, which lets a test tell one reason for a refusal from another.
 */
#include "Ferolin.Kavendrel/Platform/DevServerPlatform.h"
#include "Ferolin.Kavendrel/Services/DevServerException.h"
#include "Ferolin.Kavendrel/Services/DevServerInstaller.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/TaskWait.h"
#include "tests/apkreader/ZipWriter.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace Ferolin::Kavendrel::Services;
using ApkTest::MakeZip;
using ApkTest::ZipItem;
using Ferolin::Kavendrel::Platform::DevServerPlatform;
using Ferolin::Kavendrel::Utils::Console;
using Ferolin::Kavendrel::Utils::WaitFor;
using KavendrelTest::LoopbackBackend;
using KavendrelTest::FileTree;
using KavendrelTest::ReadFile;
using KavendrelTest::WriteFile;
using Route = LoopbackBackend::Route;

// A test column of type QList<ZipItem> needs ZipItem known to Qt's meta-type system. The macro
// belongs at global scope, before the first use of the type there.
Q_DECLARE_METATYPE(ApkTest::ZipItem)

namespace {


// The file name a library has on the platform: library("deep", ".3") is "libdeep.so.3" on Linux
// and "deep.dll" on Windows, where the version is dropped.
QString library(const char* base, const char* version = "")
{
#ifdef Q_OS_WIN
    Q_UNUSED(version);
    return QString::fromLatin1(base) + QStringLiteral(".dll");
#else
    return QStringLiteral("lib") + QString::fromLatin1(base) + QStringLiteral(".so") + QString::fromLatin1(version);
#endif
}

// Entry names begin with "dev/", the folder inside the archive. Tests that list the installed
// folder itself cut these four characters off.
QString redisEntry() { return QStringLiteral("dev/redis-server/") + DevServerPlatform::RedisExecutableName(); }
QString controlEntry()
{
    return QStringLiteral("dev/Ferolin.ControlServer/") + DevServerPlatform::ControlServerExecutableName();
}

// The two servers, their configuration and two libraries, one of them a level deeper.
QList<ZipItem> serverItems()
{
    // The servers carry the executable mode because the first preparation expects the unpacked
    // files to be executable. Their contents are only compared, not run.
    return {
        {redisEntry(), "#!/bin/sh\necho redis\n", false, ApkTest::ExecutableMode},
        {QStringLiteral("dev/redis-server/redis.conf"), "port 6379\n", false, ApkTest::PlainMode},
        {controlEntry(), "#!/bin/sh\necho control\n", false, ApkTest::ExecutableMode},
        {QStringLiteral("dev/Ferolin.ControlServer/") + library("control"), "new control library", false, ApkTest::PlainMode},
        {QStringLiteral("dev/Ferolin.ControlServer/runtimes/") + library("deep", ".3"), "deep library", false, ApkTest::PlainMode},
    };
}

// Built anew on each call. The digest rows hash one result while the back end serves another, so
// equal items must give equal bytes.
QByteArray serverArchive() { return MakeZip(serverItems()); }

// Gives a task without a result the result true, for WaitFor to return. The task is taken by value
// and so lives in this coroutine's frame until it ends; its exception passes through co_await and
// on to the caller.
QCoro::Task<bool> done(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// The failure's message, or empty when the task succeeded.
QString failureOf(QCoro::Task<> task)
{
    // Success is the empty text, so tests of a failure look for a piece of the message, which an
    // empty text cannot contain.
    try {
        WaitFor(done(std::move(task)));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// A profile with a prepared cache whose "cdn.txt" names the loopback back end (with the
// line end an editor adds), a content folder with the settings and a content picture.
struct Profile {
    // The order of these members matters: "paths" is computed from "home", which therefore has to
    // be declared, and so constructed, before it.
    KavendrelTest::TestHome home;
    LoopbackBackend backend;
    DevServerPaths paths = DevServerPaths::Under(home.path() + QStringLiteral("/.Ferolin"),
        home.path() + QStringLiteral("/.Ferolin/quick"));

    Profile()
    {
        // Creates the cache folder along with the library folder, so the files below have a place
        // to go.
        QDir().mkpath(paths.LibraryFolder);
        // The address stands between blanks and a CR LF. cacheCheck expects the bare address back,
        // so the reader has to trim both ends.
        WriteFile(paths.CdnFile, (QStringLiteral("  ") + backend.BaseUrl() + QStringLiteral("\r\n")).toUtf8());
        // The settings and the picture are not part of the dev servers. Tests that compare the
        // tree of the whole profile notice when an installation or a clearing removes one of them.
        WriteFile(paths.ContentFolder + QStringLiteral("/setting.json"), "{\"DevFlag\": true}");
        WriteFile(paths.ContentFolder + QStringLiteral("/3_Ocean Trip_icon.png"), "picture");
    }

    // The download's client goes with the event loop's deferred deletions; without them
    // its connection would stay open and the back end wait for it when it stops.
    ~Profile() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The options let a test shorten the time limits; the default leaves the installer's own in
    // force.
    DevServerInstaller Installer(DevServerInstaller::Options options = {}) const { return DevServerInstaller(paths, options); }

    // The archive as a file of the cache, for an unpacking without a download.
    QString Archive(const QByteArray& bytes) const
    {
        // The name is fixed, so a second call replaces the first archive. The file lies inside the
        // profile, and a snapshot of the tree has to be taken after it is written.
        const QString path = paths.CacheFolder + QStringLiteral("/local.zip");
        WriteFile(path, bytes);
        return path;
    }

    QStringList Leftovers() const
    {
        // Names that begin with a dot are hidden on Unix, and without the Hidden flag the list
        // would stay empty. The pattern matches ".dev-unpack-Ab12Cd" and ".dev-old-1234" but not
        // "dev" itself.
        return QDir(paths.ContentFolder)
            .entryList({QStringLiteral(".dev-*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// One way for a download to go wrong: how the back end behaves, the limits the installer gets, and
// a piece of the error text expected from the two together.
struct DownloadFailure {
    const char* name;
    Route route;
    DevServerInstaller::Options options;
    const char* message;
};

const QList<DownloadFailure>& downloadFailures()
{
    const std::string body = serverArchive().toStdString();
    // Static, because the data slot and the test both refer to a row by its index and keep
    // references into the list. The first row holds back its headers for 600000 ms against a limit
    // of 200 ms, so the limit has to end it. In the stalled and the cut row 100 bytes arrive; then
    // the first goes silent and the second ends, and its message carries that count.
    static const QList<DownloadFailure> cases = {
        {"no headers", Route{.Body = body, .DelayBeforeHeadersMs = 600000}, {.HeadersTimeoutMs = 200},
            "did not answer"},
        {"stalled body", Route{.Body = body, .StallAfterBytes = 100}, {.StallTimeoutMs = 200}, "stalled"},
        {"body cut short", Route{.Body = body, .CutAfterBytes = 100}, {}, "cut short: 100 of"},
        {"status 404", Route{.Status = 404, .Body = "gone"}, {}, "status 404"},
    };
    return cases;
}

} // namespace

class TestDevServerInstaller : public QObject {
    Q_OBJECT

private slots:
    // The cache counts as ready while both the address file and something at the library folder's
    // path exist. The test takes them away one at a time.
    void cacheCheck()
    {
        Profile profile;
        const DevServerInstaller installer = profile.Installer();
        QVERIFY(installer.CacheReady());
        QCOMPARE(WaitFor(installer.ReadCdnAsync()), profile.backend.BaseUrl());

        QVERIFY(QDir(profile.paths.LibraryFolder).removeRecursively());
        QVERIFY(!installer.CacheReady());
        // An ordinary file now stands at the library folder's path and is accepted, so the check
        // asks whether the path exists and not what kind of entry it is.
        QVERIFY(WriteFile(profile.paths.LibraryFolder, "a file will do"));
        QVERIFY(installer.CacheReady());
        QVERIFY(QFile::remove(profile.paths.CdnFile));
        QVERIFY(!installer.CacheReady());

        // Nothing is left of this text after trimming. Reading it has to throw, because an empty
        // address could not be downloaded from.
        QVERIFY(WriteFile(profile.paths.CdnFile, " \r\n"));
        QVERIFY_THROWS_EXCEPTION(DevServerException, WaitFor(installer.ReadCdnAsync()));
    }

    // A first preparation downloads under a fresh address, keeps the archive in the cache
    // under the address's digest and installs it; the second finds it and downloads nothing.
    void prepareDownloadsOnce()
    {
        Profile profile;
        const QByteArray archive = serverArchive();
        // The route is set without a query, yet it answers "/dev.zip?" followed by digits: the
        // back end goes by the path, and so does its count of requests.
        profile.backend.SetRoute("GET", "/dev.zip", Route{.Body = archive.toStdString(), .ContentType = "application/zip"});
        const DevServerInstaller installer = profile.Installer();
        QStringList statuses, lines;
        Console::SetSink([&](const QString& line) { lines << line; });
        const auto first = WaitFor(installer.PrepareAsync([&](const QString& s) { statuses << s; }));
        // The sink holds references to locals of this test. It is removed before the comparisons,
        // since a failing one returns at once and would leave it pointing at variables that are
        // gone.
        Console::SetSink({});

        QCOMPARE(first, DevServerInstaller::Preparation::Installed);
        QCOMPARE(statuses, QStringList{QStringLiteral("Downloading dev server res...")});
        // A missing digest file does not stop the installation; it only causes this one line.
        QCOMPARE(lines, QStringList{QStringLiteral("The dev server archive is not verified: the cache holds no dev.zip.sha256.")});
        const auto requests = profile.backend.Requests();
        QCOMPARE(requests.size(), std::size_t(1));
        const QString target = QString::fromStdString(requests[0].Target);
        // The number is chosen while the installer runs, so only its form can be checked: 17
        // digits or more. The recorded target is then used to work out where the archive must be
        // stored.
        QVERIFY2(QRegularExpression(QStringLiteral("^/dev\\.zip\\?\\d{17,}$")).match(target).hasMatch(), qPrintable(target));
        const QString stored = installer.ArchivePathFor(profile.backend.BaseUrl() + target);
        // The SHA-256 covers the whole address with its number, not the archive's bytes. The file
        // name is its 64 hexadecimal digits and ".zip".
        QCOMPARE(QFileInfo(stored).fileName(),
            QString::fromLatin1(QCryptographicHash::hash((profile.backend.BaseUrl() + target).toUtf8(),
                                    QCryptographicHash::Sha256)
                                    .toHex())
                + QStringLiteral(".zip"));
        QCOMPARE(ReadFile(stored), archive);
        QVERIFY(installer.IsInstalled());
        QVERIFY(QFileInfo(profile.paths.RedisExecutable).isExecutable());
        QVERIFY(QFileInfo(profile.paths.ControlServerExecutable).isExecutable());
        QVERIFY(profile.Leftovers().isEmpty());

        statuses.clear();
        // Nothing was cleared in between, so this call reports no status and sends no request; the
        // count below is still the one from the first call.
        QCOMPARE(WaitFor(installer.PrepareAsync([&](const QString& s) { statuses << s; })),
            DevServerInstaller::Preparation::AlreadyInstalled);
        QVERIFY(statuses.isEmpty());
        QCOMPARE(profile.backend.Count("GET", "/dev.zip"), 1);
    }

    void digestFile_data()
    {
        const QByteArray sha = QCryptographicHash::hash(serverArchive(), QCryptographicHash::Sha256).toHex();
        QByteArray wrong = sha;
        // Changes the first digit to another valid one, "a" to "b" and anything else to "a". The
        // text still has the form of a digest, so the refusal must come from the comparison and
        // not from the check of the form.
        wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<QString>("failure"); // empty: the start goes on
        QTest::addColumn<int>("downloads");
        // Upper case and a line end are allowed: the comparison ignores both.
        QTest::newRow("match, upper case, line end") << sha.toUpper() + "\n" << QString() << 1;
        QTest::newRow("mismatch") << wrong << QStringLiteral("does not match") << 1;
        // The expected number of downloads is 0, so the digest file has to be read and checked
        // before the archive is requested.
        QTest::newRow("not a digest") << QByteArray("0123abc") << QStringLiteral("64 hexadecimal digits") << 0;
    }

    void digestFile()
    {
        QFETCH(QByteArray, digest);
        QFETCH(QString, failure);
        QFETCH(int, downloads);
        Profile profile;
        profile.backend.SetRoute("GET", "/dev.zip", Route{.Body = serverArchive().toStdString()});
        QVERIFY(WriteFile(profile.paths.DigestFile, digest));
        const DevServerInstaller installer = profile.Installer();
        QStringList lines;
        Console::SetSink([&](const QString& line) { lines << line; });
        // PrepareAsync has a result and failureOf takes a task without one, so a small coroutine
        // awaits it and drops the value. The lambda object lives until the end of this statement,
        // and the waiting ends within it, so the captured references stay valid.
        const QString message = failureOf([&]() -> QCoro::Task<> { co_await installer.PrepareAsync(); }());
        Console::SetSink({});

        QCOMPARE(profile.backend.Count("GET", "/dev.zip"), downloads);
        // Holds for each row: with a digest file present, the line about an archive that is not
        // verified must not appear.
        QVERIFY(lines.isEmpty());
        if (failure.isEmpty()) {
            QCOMPARE(message, QString());
            QVERIFY(installer.IsInstalled());
            return;
        }
        QVERIFY2(message.contains(failure), qPrintable(message));
        QVERIFY(!installer.IsInstalled());
        // Only what the test itself put into the cache is left. After a mismatch the downloaded
        // archive has to be gone again.
        QCOMPARE(FileTree(profile.paths.CacheFolder),
            (QStringList{QStringLiteral("cdn.txt"), QStringLiteral("dev.zip.sha256"), QStringLiteral("dll")}));
    }

    void downloadFailure_data()
    {
        QTest::addColumn<int>("row");
        // The column holds an index and not the case itself, which spares the route and the
        // options from being registered as column types.
        for (int i = 0; i < downloadFailures().size(); ++i)
            QTest::newRow(downloadFailures()[i].name) << i;
    }

    // Each failure ends the download with its reason and leaves nothing in the cache that
    // could pass for an archive, nor any half-written file.
    void downloadFailure()
    {
        QFETCH(int, row);
        const DownloadFailure& c = downloadFailures()[row];
        Profile profile;
        profile.backend.SetRoute("GET", "/dev.zip", c.route);
        const DevServerInstaller installer = profile.Installer(c.options);
        const QString address = installer.DownloadAddress(profile.backend.BaseUrl(), 1);
        // No digest is given, so the failure has to come from the transfer itself. The calls for
        // the address and the archive's path are the ones a preparation uses too, as
        // prepareDownloadsOnce shows for the path.
        const QString message = failureOf(installer.DownloadAsync(address, installer.ArchivePathFor(address), std::nullopt));

        QVERIFY2(message.contains(QLatin1String(c.message)), qPrintable(message));
        QCOMPARE(FileTree(profile.paths.CacheFolder), (QStringList{QStringLiteral("cdn.txt"), QStringLiteral("dll")}));
    }

    // The extra entries follow the complete set of server files, so nothing but the extra entry
    // can be the reason for the refusal. The last row does the opposite: it adds nothing and
    // leaves out the control server.
    void unsafeArchive_data()
    {
        QTest::addColumn<QList<ZipItem>>("extra");
        QTest::addColumn<bool>("withControlServer");
        QTest::addColumn<QString>("failure");
        const QByteArray evil = "escaped";
        QTest::newRow("parent folder") << QList<ZipItem>{{QStringLiteral("../escaped.txt"), evil}} << true
                                       << QStringLiteral("parent folder");
        // This name begins with "dev/" and would pass a check of the first folder alone, yet its
        // two steps up lead out of the folder that holds "dev".
        QTest::newRow("parent folder inside dev")
            << QList<ZipItem>{{QStringLiteral("dev/../../escaped.txt"), evil}} << true << QStringLiteral("parent folder");
        // The home folder is not known while the rows are made, so the test puts its path in place
        // of @HOME@.
        QTest::newRow("absolute") << QList<ZipItem>{{QStringLiteral("@HOME@/escaped.txt"), evil}} << true
                                  << QStringLiteral("absolute");
        QTest::newRow("backslash") << QList<ZipItem>{{QStringLiteral("dev\\..\\..\\escaped.txt"), evil}} << true
                                   << QStringLiteral("backslash");
        QTest::newRow("drive") << QList<ZipItem>{{QStringLiteral("C:/escaped.txt"), evil}} << true
                               << QStringLiteral("drive");
        // The link comes first and the second entry would be written through it. From
        // "dev/redis-server", three steps up end one level above the folder that holds "dev".
        QTest::newRow("symbolic link")
            << QList<ZipItem>{{QStringLiteral("dev/redis-server/out"), "../../..", false, ApkTest::SymbolicLinkMode},
                   {QStringLiteral("dev/redis-server/out/escaped.txt"), evil}}
            << true << QStringLiteral("symbolic link");
        // The name is well formed but lies beside "dev", where the profile keeps a settings file
        // of that name.
        QTest::newRow("outside dev") << QList<ZipItem>{{QStringLiteral("setting.json"), evil}} << true
                                     << QStringLiteral("outside its folder");
        QTest::newRow("no control server") << QList<ZipItem>{} << false << QStringLiteral("holds no");
    }

    // A refused archive writes nothing anywhere in the profile and leaves the previous
    // state: here a half installation, which must go on not counting.
    void unsafeArchive()
    {
        QFETCH(QList<ZipItem>, extra);
        QFETCH(bool, withControlServer);
        QFETCH(QString, failure);
        Profile profile;
        // One of the two executables alone makes the half installation: IsInstalled must be false
        // before and after.
        QVERIFY(WriteFile(profile.paths.RedisExecutable, "previous"));
        QList<ZipItem> items;
        for (const ZipItem& item : serverItems()) {
            if (withControlServer || item.name != controlEntry())
                items.append(item);
        }
        // Taken by value, since the name is changed and the row's data is constant.
        for (ZipItem item : extra) {
            item.name.replace(QLatin1String("@HOME@"), profile.home.path());
            items.append(item);
        }
        const DevServerInstaller installer = profile.Installer();
        const QString archive = profile.Archive(MakeZip(items));
        // Taken after the archive was written, because the archive belongs to the profile's tree
        // as well. The comparison covers the whole home folder, so an entry that escaped into it
        // would show up.
        const QStringList before = FileTree(profile.home.path());

        const QString message = failureOf(installer.InstallAsync(archive));
        QVERIFY2(message.contains(failure), qPrintable(message));
        QCOMPARE(FileTree(profile.home.path()), before);
        QCOMPARE(ReadFile(profile.paths.RedisExecutable), QByteArray("previous"));
        QVERIFY(!installer.IsInstalled());
    }

    // An unpacking that fails half-way (a damaged entry after the servers) leaves the
    // previous installation as it was; one that was killed leaves a temporary folder that
    // never counts and goes with the next unpacking.
    void interruptedUnpacking()
    {
        Profile profile;
        const DevServerInstaller installer = profile.Installer();
        QVERIFY(WriteFile(profile.paths.RedisExecutable, "previous redis"));
        QVERIFY(WriteFile(profile.paths.ControlServerExecutable, "previous control"));
        QList<ZipItem> items = serverItems();
        // Placed after the server files, so the unpacking has already dealt with both servers when
        // it meets the damage.
        items.append({QStringLiteral("dev/Ferolin.ControlServer/data.bin"), "DAMAGE-ME" + QByteArray(4096, 'x'), true});
        QByteArray bytes = MakeZip(items);
        // The marker can be found only if the entry's bytes stand in the archive uncompressed,
        // which the check on the next line confirms.
        const qsizetype at = bytes.indexOf("DAMAGE-ME");
        QVERIFY(at > 0);
        // One letter changes and the sizes stay the same, so the archive's structure remains
        // intact and the entry is given away by its checksum alone.
        bytes[at] = 'd';
        const QString archive = profile.Archive(bytes);
        const QStringList before = FileTree(profile.home.path());

        const QString message = failureOf(installer.InstallAsync(archive));
        QVERIFY2(message.contains(QLatin1String("data.bin")), qPrintable(message));
        QCOMPARE(FileTree(profile.home.path()), before);
        // The damaged archive holds other bytes for this file, so the old text shows that the
        // replacement did not begin before the whole archive was unpacked.
        QCOMPARE(ReadFile(profile.paths.ControlServerExecutable), QByteArray("previous control"));
        QVERIFY(installer.IsInstalled());

        // A kill during an unpacking, and one during a replacement, without "dev" itself.
        QCOMPARE(failureOf(installer.ClearAsync()), QString());
        const QString killed = profile.paths.ContentFolder + QStringLiteral("/.dev-unpack-Ab12Cd");
        QVERIFY(WriteFile(killed + QLatin1Char('/') + redisEntry(), "unpacked"));
        QVERIFY(WriteFile(killed + QLatin1Char('/') + controlEntry(), "unpacked"));
        QVERIFY(WriteFile(profile.paths.ContentFolder + QStringLiteral("/.dev-old-1234/") + redisEntry(), "old"));
        // The temporary folder holds both executables and "dev" is missing, so only files under
        // "dev" may count as an installation.
        QVERIFY(!installer.IsInstalled());

        QCOMPARE(failureOf(installer.InstallAsync(profile.Archive(serverArchive()))), QString());
        QVERIFY(installer.IsInstalled());
        QVERIFY(profile.Leftovers().isEmpty());
    }

    // The fresh tree's libraries, and only they, move into the library folder, replacing
    // one of the same name; files with library names elsewhere in the content folder stay.
    // The installation replaces the previous one whole.
    void installMovesOnlyFreshLibraries()
    {
        Profile profile;
        const DevServerPaths& p = profile.paths;
        // The archive brings a library of this name with other content, so the test can see that
        // the moved one replaces it.
        QVERIFY(WriteFile(p.LibraryFolder + QLatin1Char('/') + library("control"), "old control library"));
        QVERIFY(WriteFile(p.LibraryFolder + QStringLiteral("/kept.txt"), "kept"));
        // Off Windows this is "4_Game_libicon.so": it ends like a library but belongs to the
        // content, as does the stray one below. Neither may be moved.
        QVERIFY(WriteFile(p.ContentFolder + QStringLiteral("/4_Game_") + library("icon"), "a content picture"));
        QVERIFY(WriteFile(p.ContentFolder + QStringLiteral("/other/") + library("stray"), "stray"));
        QVERIFY(WriteFile(p.DevFolder + QStringLiteral("/previous.txt"), "previous"));
        const DevServerInstaller installer = profile.Installer();

        QCOMPARE(failureOf(installer.InstallAsync(profile.Archive(serverArchive()))), QString());
        // The deep library lay in "runtimes" inside the archive and arrives at the top level here:
        // libraries are moved by their file name, without the folders above them.
        QCOMPARE(FileTree(p.LibraryFolder), (QStringList{QStringLiteral("kept.txt"), library("control"), library("deep", ".3")}));
        QCOMPARE(ReadFile(p.LibraryFolder + QLatin1Char('/') + library("control")), QByteArray("new control library"));
        // The tree is listed relative to "dev", so mid(4) cuts "dev/" from the entry names. Both
        // libraries have left, "runtimes" stays behind as an empty folder, and "previous.txt" is
        // gone with the old installation.
        QCOMPARE(FileTree(p.DevFolder),
            (QStringList{QStringLiteral("Ferolin.ControlServer"), controlEntry().mid(4), QStringLiteral("Ferolin.ControlServer/runtimes"),
                QStringLiteral("redis-server"), redisEntry().mid(4), QStringLiteral("redis-server/redis.conf")}));
        QCOMPARE(ReadFile(p.ContentFolder + QStringLiteral("/4_Game_") + library("icon")), QByteArray("a content picture"));
        QCOMPARE(ReadFile(p.ContentFolder + QStringLiteral("/other/") + library("stray")), QByteArray("stray"));
        QVERIFY(profile.Leftovers().isEmpty());
    }

    // Clear deletes "dev" and nothing else; a "dev" that is a symbolic link loses only the link.
    void clearDeletesOnlyDev()
    {
        Profile profile;
        const DevServerPaths& p = profile.paths;
        const DevServerInstaller installer = profile.Installer();
        QCOMPARE(failureOf(installer.InstallAsync(profile.Archive(serverArchive()))), QString());
        // The pattern keeps the paths that do not begin with ".Ferolin/quick/dev", which gives the
        // tree expected after the clearing. It is taken after the installation, so the libraries
        // moved out of "dev" are in it and must survive.
        const QStringList kept = FileTree(profile.home.path()).filter(QRegularExpression(QStringLiteral("^(?!\\.Ferolin/quick/dev)")));

        QCOMPARE(failureOf(installer.ClearAsync()), QString());
        QVERIFY(!QFileInfo::exists(p.DevFolder));
        QCOMPARE(FileTree(profile.home.path()), kept);
        installer.Clear(); // nothing there: nothing to do

        const QString elsewhere = profile.home.path() + QStringLiteral("/elsewhere");
        QVERIFY(WriteFile(elsewhere + QStringLiteral("/precious.txt"), "precious"));
        // The path of "dev" is free after the clearing, and now a link to a folder outside the
        // content folder takes its place.
        QVERIFY(QFile::link(elsewhere, p.DevFolder));
        installer.Clear();
        // QFileInfo::exists follows a link to its target, so isSymLink is asked in order to learn
        // about the link itself.
        QVERIFY(!QFileInfo(p.DevFolder).isSymLink());
        QCOMPARE(ReadFile(elsewhere + QStringLiteral("/precious.txt")), QByteArray("precious"));
    }
};

QTEST_GUILESS_MAIN(TestDevServerInstaller)
#include "tst_DevServerInstaller.moc"
