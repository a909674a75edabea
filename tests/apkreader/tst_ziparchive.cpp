// The ZIP wrapper: entries in order, reading with a size limit and CRC check, the safe
// extractor, the mapped archive file that others change, and the CRC routine itself.

#include "ZipWriter.h"

#include "Ferolin.ApkReader/Utils/Crc32.h"
#include "Ferolin.ApkReader/Utils/ZipArchive.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#endif

using namespace Ferolin::ApkReader::Utils;
using namespace ApkTest;

namespace {

// Catches ZipException alone, so any other exception type still ends the test. A QVERIFY or
// QCOMPARE inside f returns from the lambda only; the caller then goes on with the "<no failure>"
// text.
QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ZipException& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("<no failure>");
}

// The tests rely on this order: 0 is deflated, 1 is a folder, 2 is stored, 3 is stored and empty.
// A third value of true asks for storing without compression.
QByteArray sampleArchive()
{
    return MakeZip({{QStringLiteral("b.txt"), "second entry, deflated " + QByteArray(200, 'b')},
                    {QStringLiteral("a/"), {}},
                    {QStringLiteral("a/c.bin"), "third entry, stored " + QByteArray(100, 'c'), true},
                    {QStringLiteral("empty"), {}, true}});
}

// The seed makes the words repeatable from run to run. Random content also lets a test find the
// payload in the archive by searching for its first 64 bytes.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// The path appears in the message as it was given to OpenFile, so callers have to pass the same
// spelling.
QString changedWhileRead(const QString& path)
{
    return QStringLiteral("The archive '%1' was changed or cut short while it was read.").arg(path);
}

#ifdef Q_OS_UNIX
// A write in the same tick of a coarse file-system clock as the mapping leaves the
// modification time as it was; this moves it on, as a write one tick later would.
void laterThan(const QString& path, const struct stat& before)
{
    struct stat now {};
    // Seconds and nanoseconds must both be equal before the time is touched; a file whose time has
    // already moved on is left alone.
    if (stat(QFile::encodeName(path).constData(), &now) == 0 && now.st_mtim.tv_sec == before.st_mtim.tv_sec
        && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec) {
        QFile file(path);
        // Qt sets file times only on an open file. One full second is enough even for file systems
        // that store whole seconds.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(1), QFileDevice::FileModificationTime);
    }
}
#endif

// Folders are listed too, so a stray empty folder shows up as well. The iterator promises no
// order, hence the sort, and a folder that does not exist gives an empty list.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

// The tests build archives in memory with MakeZip, change bytes where needed, and open them
// through a file, a byte array or a device. Failures are compared by their full message. The later
// tests cover what only a mapped file can suffer, namely that other programs change it between
// opening and reading, and they rely on CheckUnchanged or the read itself to report it.
class TestZipArchive : public QObject {
    Q_OBJECT

private slots:
    void opensAndReadsFromEverySource()
    {
        const QByteArray bytes = sampleArchive();
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("sample.zip")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the buffered bytes; OpenFile below goes through the path and would
        // otherwise see a shorter file.
        file.close();
        QBuffer device;
        device.setData(bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));

        // The three sources must behave alike, so they share one loop. Putting them into a vector
        // also moves the archives, and they have to keep working after that.
        std::vector<ZipArchive> archives;
        archives.push_back(ZipArchive::OpenFile(file.fileName()));
        archives.push_back(ZipArchive::OpenBytes(bytes));
        archives.push_back(ZipArchive::OpenDevice(device));
        for (ZipArchive& archive : archives) {
            QCOMPARE(archive.EntryCount(), 4);
            QCOMPARE(archive.EntryName(0), QStringLiteral("b.txt"));
            QCOMPARE(archive.EntryName(2), QStringLiteral("a/c.bin"));
            const auto entries = archive.Entries();
            QVERIFY(entries[1].IsDirectory());
            QVERIFY(entries[2].Stored);
            QVERIFY(!entries[0].Stored);
            QCOMPARE(archive.Read(0), "second entry, deflated " + QByteArray(200, 'b'));
            QCOMPARE(archive.Read(QStringLiteral("a/c.bin")), "third entry, stored " + QByteArray(100, 'c'));
            // An empty entry is a valid result and differs from a missing one, which throws.
            QCOMPARE(archive.Read(3), QByteArray());
            QCOMPARE(archive.IndexOf(QStringLiteral("a/c.bin")), std::optional<qint64>(2));
            QVERIFY(!archive.IndexOf(QStringLiteral("missing")));
            QVERIFY_THROWS_EXCEPTION(ZipException, archive.Read(QStringLiteral("missing")));
            // The last valid index is 3.
            QVERIFY_THROWS_EXCEPTION(ZipException, archive.EntryName(4));
        }
        // A device that was never opened cannot be read and has to be refused at once, not when
        // the first entry is asked for.
        QBuffer closed;
        closed.setData(bytes);
        QVERIFY_THROWS_EXCEPTION(ZipException, ZipArchive::OpenDevice(closed));
        QVERIFY_THROWS_EXCEPTION(ZipException, ZipArchive::OpenFile(dir.filePath(QStringLiteral("missing.zip"))));
    }

    void brokenArchivesFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray sample = sampleArchive();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not an archive") << QByteArray("this is not a zip archive at all");
        // The list of entries stands at the end of a ZIP file, followed by a closing record of at
        // least 22 bytes. Even one lost byte at the end damages that record.
        for (int cut : {1, 22, 100, int(sample.size() / 2), int(sample.size() - 1)})
            QTest::newRow(qPrintable(QStringLiteral("cut at %1").arg(cut))) << sample.left(cut);
    }
    void brokenArchivesFail()
    {
        QFETCH(QByteArray, bytes);
        // The failure may come from opening or from a later read, so both run inside the call and
        // only the fact that one of them failed is compared.
        QVERIFY(messageOf([&] {
                    ZipArchive archive = ZipArchive::OpenBytes(bytes);
                    for (qint64 i = 0; i < archive.EntryCount(); ++i)
                        archive.Read(i);
                }) != QStringLiteral("<no failure>"));
    }

    // Stored and deflated entries report a wrong CRC with different messages, so each has its own
    // row.
    void limitsAndDamage_data()
    {
        QTest::addColumn<bool>("store");
        QTest::addColumn<QString>("reason");
        QTest::newRow("stored") << true << QStringLiteral("The archive entry 'data.bin' is damaged: its CRC does not match.");
        QTest::newRow("deflated") << false << QStringLiteral("The archive entry 'data.bin' cannot be read: CRC error");
    }
    void limitsAndDamage()
    {
        QFETCH(bool, store);
        QFETCH(QString, reason);
        QByteArray payload(5000, '\0');
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char("marker"[i % 6]);
        const QByteArray bytes = MakeZip({{QStringLiteral("data.bin"), payload, store}});

        ZipArchive archive = ZipArchive::OpenBytes(bytes);
        // The limit is inclusive: 5000 bytes pass a limit of 5000, and 4999 refuses them. The
        // message names the entry's full length, not the number of bytes read so far.
        QCOMPARE(archive.Read(0, 5000), payload);
        QCOMPARE(messageOf([&] { archive.Read(0, 4999); }),
                 QStringLiteral("The archive entry 'data.bin' is 5000 bytes long, more than the limit of 4999 bytes."));

        // The stated CRC no longer fits the data.
        QByteArray damaged = bytes;
        QByteArray le(4, '\0');
        qToLittleEndian(Crc32::Compute(payload), le.data());
        // The CRC stands in the local header and again in the central directory, and the loop
        // alters each place it finds. The payload is left as it was, so unpacking works and only
        // the comparison can fail.
        for (qsizetype at = damaged.indexOf(le); at >= 0; at = damaged.indexOf(le, at + 1))
            damaged[at] = char(damaged[at] ^ 0x01);
        ZipArchive broken = ZipArchive::OpenBytes(damaged);
        QCOMPARE(messageOf([&] { broken.Read(0); }), reason);
    }

    void extractsBelowTheFolder()
    {
        QTemporaryDir dir;
        ZipArchive archive = ZipArchive::OpenBytes(sampleArchive());
        // The target folder does not exist yet; the extraction has to create it as well as the
        // folder "a" inside it.
        archive.ExtractTo(dir.filePath(QStringLiteral("out")));
        const QString out = dir.filePath(QStringLiteral("out"));
        QCOMPARE(filesBelow(out), (QStringList{QStringLiteral("a"), QStringLiteral("a/c.bin"), QStringLiteral("b.txt"),
                                               QStringLiteral("empty")}));
        QFile c(out + QStringLiteral("/a/c.bin"));
        QVERIFY(c.open(QIODevice::ReadOnly));
        QCOMPARE(c.readAll(), "third entry, stored " + QByteArray(100, 'c'));
    }

    // A full disk or a size limit fails the extraction; the file the entry would replace
    // keeps its bytes and no temporary copy stays behind.
    void extractionThatCannotWriteKeepsThePreviousFile()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        QFile old(out + QStringLiteral("/b.txt"));
        // These three bytes are what has to survive the failed extraction.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        // Below any write buffer, so only a write that is checked at once sees the limit.
        ZipArchive archive = ZipArchive::OpenBytes(MakeZip({{QStringLiteral("b.txt"), QByteArray(8192, 'n')}}));
        QString failure;
        {
            // The limit covers only the extraction. The closing brace ends the object's life
            // before the folder is listed and the file is read back.
            KavendrelTest::FileSizeLimit limit(4096);
            if (!limit.IsActive())
                QSKIP("The system sets no file-size limit.");
            failure = messageOf([&] { archive.ExtractTo(out); });
        }
        // The reason at the end is the system's own text for a write beyond the file-size limit.
        QCOMPARE(failure, QStringLiteral("The file '%1/b.txt' cannot be written: File too large").arg(out));
        // The listing includes every file below the folder, so a temporary copy under another name
        // would show up here.
        QCOMPARE(filesBelow(out), QStringList{QStringLiteral("b.txt")});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    void extractRefusesNamesOutsideTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        QTest::newRow("parent") << "../evil.txt" << "parent folder";
        // The name starts inside the folder and only its second step up leaves it, so looking at
        // the start of the name is not enough.
        QTest::newRow("parent inside") << "a/../../evil.txt" << "parent folder";
        QTest::newRow("parent at the end") << "a/.." << "parent folder";
        QTest::newRow("absolute") << "/tmp/evil.txt" << "absolute path";
        QTest::newRow("drive letter") << "C:/evil.txt" << "drive letter or colon";
        // Without a slash, Windows takes this name relative to the current folder of drive C, so
        // it is not absolute and still leaves the target.
        QTest::newRow("drive-relative") << "C:evil.txt" << "drive letter or colon";
        QTest::newRow("backslash parent") << "..\\evil.txt" << "backslash";
        // This one would stay below the folder, but a backslash is a separator on Windows and a
        // plain character elsewhere. One archive would unpack differently, so every backslash is
        // refused.
        QTest::newRow("backslash") << "a\\b.txt" << "backslash";
    }
    void extractRefusesNamesOutsideTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, why);
        QTemporaryDir dir;
        // Two levels below the temporary folder, so that a file escaping by one step lands in
        // "deep" and is still seen by the listing at the end.
        const QString out = dir.filePath(QStringLiteral("deep/out"));
        // The bad name stands between two good ones. The names must therefore all be checked
        // before the first write, or first.txt would already be there.
        ZipArchive archive = ZipArchive::OpenBytes(
            MakeZip({{QStringLiteral("first.txt"), "fine"}, {name, "evil"}, {QStringLiteral("last.txt"), "fine"}}));
        QCOMPARE(messageOf([&] { archive.ExtractTo(out); }),
                 QStringLiteral("The archive entry '%1' would be written outside the target folder (%2).").arg(name, why));
        // Nothing at all was written, not even the entries before the bad one.
        QCOMPARE(filesBelow(dir.path()), QStringList());
    }

    // The failure column holds an exact message, or "any" for whatever failure the archive reports
    // itself, or "changed" for the message that contains the path.
    void largeStoredEntriesFromAFile_data()
    {
        // Large enough to be read on several threads, and not a multiple of anything.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("failure");
        QTest::newRow("sound") << QString() << QString();
        QTest::newRow("a flipped byte") << QStringLiteral("flip")
                                        << QStringLiteral("The archive entry 'big.bin' is damaged: its CRC does not match.");
        QTest::newRow("sizes past the end of the file") << QStringLiteral("sizes") << QStringLiteral("any");
        QTest::newRow("file cut short after opening") << QStringLiteral("truncate") << QStringLiteral("changed");
    }
    void largeStoredEntriesFromAFile()
    {
        QFETCH(QString, damage);
        QFETCH(QString, failure);
        QByteArray payload(9 * 1024 * 1024 + 13, Qt::Uninitialized);
        QRandomGenerator random(11);
        random.fillRange(reinterpret_cast<quint32*>(payload.data()), payload.size() / 4);
        QByteArray bytes = MakeZip({{QStringLiteral("small.txt"), "before it"},
                                    {QStringLiteral("big.bin"), payload, true},
                                    {QStringLiteral("after.txt"), "after it"}});
        // The entry is stored, so its payload stands in the archive byte for byte and its start
        // can be found by searching.
        const qsizetype data = bytes.indexOf(payload.first(64));
        QVERIFY(data > 0);
        if (damage == QLatin1String("flip")) {
            // One bit in the middle, with all sizes unchanged, so nothing but the CRC can reveal
            // it.
            bytes[data + 5 * 1024 * 1024 + 7] = char(bytes[data + 5 * 1024 * 1024 + 7] ^ 0x20);
        } else if (damage == QLatin1String("sizes")) {
            // Both headers claim 64 MiB more than there is, stored and inflated alike.
            const quint32 claimed = quint32(payload.size() + 64 * 1024 * 1024);
            // A local header has 30 fixed bytes and then the name; with no extra field between,
            // the data begins right behind the 7 letters of "big.bin".
            const qsizetype local = data - 30 - qsizetype(qstrlen("big.bin"));
            // The search starts behind the payload, where random bytes cannot be mistaken for the
            // signature. The first central record found belongs to small.txt, the next one to
            // big.bin.
            const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4) , data + payload.size());
            const qsizetype entry = bytes.indexOf(QByteArray("PK\x01\x02", 4), central + 4);
            QVERIFY(local >= 0 && entry > 0);
            // The compressed and the full size are at 18 and 22 in the local header and at 20 and
            // 24 in the central record. All four get the same number, so the headers agree with
            // each other and only the file's length contradicts them.
            for (qsizetype at : {local + 18, local + 22, entry + 20, entry + 24})
                qToLittleEndian(claimed, bytes.data() + at);
        }
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("big.zip")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        const QString got = messageOf([&] {
            ZipArchive archive = ZipArchive::OpenFile(file.fileName());
            // The archive is already open and has read its list of entries, so the loss can only
            // be noticed while big.bin is read.
            if (damage == QLatin1String("truncate")) // as when someone copies a new package over it
                QFile::resize(file.fileName(), data + payload.size() / 2);
            const auto index = archive.IndexOf(QStringLiteral("big.bin"));
            if (!index)
                throw ZipException(QStringLiteral("no big.bin"));
            const QByteArray read = archive.Read(*index);
            // Wrong content is thrown as a ZipException too, with a text starting with
            // "different". The "any" case below can so tell it from a proper refusal.
            if (read != payload)
                throw ZipException(QStringLiteral("different bytes"));
            // The archive reads on as before.
            if (archive.Read(QStringLiteral("after.txt")) != "after it")
                throw ZipException(QStringLiteral("different neighbour"));
        });
        if (failure.isEmpty())
            QCOMPARE(got, QStringLiteral("<no failure>"));
        else if (failure == QLatin1String("changed"))
            QCOMPARE(got, changedWhileRead(file.fileName()));
        else if (failure == QLatin1String("any"))
            QVERIFY2(got != QStringLiteral("<no failure>") && !got.startsWith(QLatin1String("different")), qPrintable(got));
        else
            QCOMPARE(got, failure);
        if (damage.isEmpty()) {
            // Past the point where the extraction gives back the pages it has read.
            ZipArchive archive = ZipArchive::OpenFile(file.fileName());
            archive.ExtractTo(dir.filePath(QStringLiteral("out")));
            QCOMPARE(KavendrelTest::ReadFile(dir.filePath(QStringLiteral("out/big.bin"))), payload);
            QCOMPARE(KavendrelTest::ReadFile(dir.filePath(QStringLiteral("out/after.txt"))), QByteArray("after it"));
        }
        // The same bytes in memory take the ordinary path and end the same.
        if (damage.isEmpty() || damage == QLatin1String("flip")) {
            // Read throws before the comparison when a byte was flipped, so the message from
            // memory can be held against the one from the file.
            const QString inMemory = messageOf([&] {
                ZipArchive archive = ZipArchive::OpenBytes(bytes);
                QCOMPARE(archive.Read(QStringLiteral("big.bin")), payload);
            });
            // Both ways of reading must report the same, so a caller never has to know which one
            // was taken.
            QCOMPARE(inMemory, got);
        }
    }

    // Another program cuts the mapped archive file short, writes into it or replaces it
    // while it is read: the read fails with the archive's own message, never a crash, or
    // goes on with the old bytes when the old file stays whole. A view outlives its archive.
    void mappedFileChangedByOthers_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("read"); // after the change: "view" (taken before it), "stored", "deflated", "extract"
        QTest::addColumn<bool>("fails");
        QTest::newRow("unchanged") << "none" << "view" << false;
        QTest::newRow("cut short, then a stored entry read") << "cut" << "stored" << true;
        QTest::newRow("cut short, then a deflated entry read") << "cut" << "deflated" << true;
        QTest::newRow("cut short, then extracted") << "cut" << "extract" << true;
        QTest::newRow("cut short under a view") << "cut" << "view" << true;
        QTest::newRow("emptied and written again under a view") << "rewrite" << "view" << true;
        QTest::newRow("written in place under a view") << "poke" << "view" << true;
        QTest::newRow("replaced by another file under a view") << "replace" << "view" << false;
    }
    void mappedFileChangedByOthers()
    {
#ifndef Q_OS_UNIX
        QSKIP("Archive files are mapped on Unix only.");
#else
        QFETCH(QString, change);
        QFETCH(QString, read);
        QFETCH(bool, fails);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("changing.zip"));
        // Stored and over 1 MiB, so it covers many memory pages and a cut can fall in the middle
        // of it.
        const QByteArray payload = randomBytes(1024 * 1024 + 13, 5);
        const QByteArray tail = QByteArray("after it, deflated ").repeated(4000);
        const QByteArray bytes = MakeZip({{QStringLiteral("first.txt"), "before it"},
                                          {QStringLiteral("big.bin"), payload, true},
                                          {QStringLiteral("after.txt"), tail}});
        const qsizetype data = bytes.indexOf(payload.first(64));
        QVERIFY(data > 0);
        QVERIFY(KavendrelTest::WriteFile(path, bytes));
        // Taken before the archive is opened, as the time that a later change has to differ from.
        struct stat before {};
        QVERIFY(stat(QFile::encodeName(path).constData(), &before) == 0);

        // Declared outside the lambda, since it has to be read once more after the archive inside
        // has been destroyed.
        ZipBytes view;
        const QString got = messageOf([&] {
            ZipArchive archive = ZipArchive::OpenFile(path);
            if (read == QLatin1String("view")) {
                view = archive.ReadView(*archive.IndexOf(QStringLiteral("big.bin")));
                // IsView makes sure that the bytes were not copied. With a copy, no later change
                // to the file could reach them and the rows would prove nothing.
                if (!view.IsView() || view.Bytes() != payload)
                    throw ZipException(QStringLiteral("not a view of the payload"));
            }
            if (change == QLatin1String("cut")) {
                // The first 64 KiB of big.bin stay and the rest is gone; after.txt, which follows
                // it, is lost completely.
                QVERIFY(QFile::resize(path, data + 64 * 1024)); // mid-entry, and before the next one
            } else if (change == QLatin1String("rewrite")) { // as cp does: empty the file, then write
                // One byte is inverted and the length stays the same, so neither the size nor an
                // end of file tells the two versions apart.
                QByteArray other = bytes;
                other[data + 100] = char(~other[data + 100]);
                QVERIFY(KavendrelTest::WriteFile(path, other));
                laterThan(path, before);
            } else if (change == QLatin1String("poke")) {
                QFile file(path);
                // Sixteen bytes are overwritten in the same file without changing its size, which
                // leaves the modification time as the sign of the change.
                QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(data + 100) && file.write("sixteen bytes!!!") == 16);
                file.close();
                laterThan(path, before);
            } else if (change == QLatin1String("replace")) {
                QVERIFY(KavendrelTest::WriteFile(path + QStringLiteral(".new"), MakeZip({{QStringLiteral("other"), "x"}})));
                // Renaming puts a different file under the path. The old one lives on without a
                // name as long as the mapping holds it, so neither its bytes nor its state change
                // and no failure is due.
                QVERIFY(std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                    QFile::encodeName(path).constData()) == 0);
            }

            if (read == QLatin1String("view")) {
                // The sum itself is not used. The check comes after the bytes were touched,
                // because a change during the reading would slip past an earlier check.
                Crc32::Compute(view.View()); // touches every byte; a page cut off reads as zeros
                archive.CheckUnchanged();
            } else if (read == QLatin1String("stored")) {
                archive.Read(QStringLiteral("big.bin"));
            } else if (read == QLatin1String("deflated")) {
                archive.Read(QStringLiteral("after.txt"));
            } else {
                archive.ExtractTo(dir.filePath(QStringLiteral("out")));
            }
        });
        QCOMPARE(got, fails ? changedWhileRead(path) : QStringLiteral("<no failure>"));
        if (!fails)
            QCOMPARE(view.Bytes(), payload); // the archive is gone, the view still reads the old file
#endif
    }

    // The fault handler tells the mappings apart, whichever thread touches a lost page.
    void lostPagesOfOneMappingLeaveTheOthersWhole()
    {
#ifndef Q_OS_UNIX
        QSKIP("Archive files are mapped on Unix only.");
#else
        QTemporaryDir dir;
        const QByteArray payload = randomBytes(3 * 1024 * 1024 + 5, 9);
        const QByteArray bytes = MakeZip({{QStringLiteral("big.bin"), payload, true}});
        // Each archive gets its own file with the same content, so that there are four separate
        // mappings and one expected CRC.
        constexpr int count = 4;
        std::vector<ZipArchive> archives;
        std::vector<ZipBytes> views;
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QStringLiteral("%1.zip").arg(i));
            QVERIFY(KavendrelTest::WriteFile(path, bytes));
            archives.push_back(ZipArchive::OpenFile(path));
            views.push_back(archives.back().ReadView(0));
        }
        // Only the first 4096 bytes of the third file remain; nearly all pages behind its view are
        // lost.
        QVERIFY(QFile::resize(dir.filePath(QStringLiteral("2.zip")), 4096));
        // Sized before the threads start, so each thread writes to a slot of its own and the list
        // never grows under them.
        QStringList results(count);
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            // i is captured by value because the loop goes on changing it; the containers are
            // shared by reference and outlive the threads.
            threads.emplace_back([&, i] {
                results[i] = messageOf([&] {
                    const quint32 crc = Crc32::Compute(views[i].View());
                    // For the shortened file this throws before the sums are compared. The other
                    // three go on to the comparison, which shows that their bytes were not
                    // replaced by zeros.
                    archives[i].CheckUnchanged();
                    if (crc != Crc32::Compute(payload))
                        throw ZipException(QStringLiteral("different bytes"));
                });
            });
        }
        // All threads have to be done before the results are read, and a thread object that is
        // destroyed without a join ends the program.
        for (std::thread& thread : threads)
            thread.join();
        const QString whole = QStringLiteral("<no failure>");
        QCOMPARE(results, (QStringList{whole, whole, changedWhileRead(dir.filePath(QStringLiteral("2.zip"))), whole}));
#endif
    }

    // A bus error anywhere else still ends the process as before: by the handler that was
    // there first, or by the signal.
    void busErrorsOutsideTheArchivesGoOn_data()
    {
        QTest::addColumn<bool>("ownHandler");
        QTest::newRow("the system's handling") << false;
        QTest::newRow("a handler of the program's") << true;
    }
    void busErrorsOutsideTheArchivesGoOn()
    {
#ifndef Q_OS_UNIX
        QSKIP("Archive files are mapped on Unix only.");
#else
        QFETCH(bool, ownHandler);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("a.zip"));
        QVERIFY(KavendrelTest::WriteFile(archive, sampleArchive()));
        // Runs as a process of its own, since one of the rows expects it to be killed by the
        // signal.
        QProcess probe;
        QStringList arguments{archive, dir.filePath(QStringLiteral("other.bin"))};
        if (ownHandler)
            arguments << QStringLiteral("--own-handler");
        probe.start(QStringLiteral(KAVENDREL_BUS_PROBE), arguments);
        QVERIFY(probe.waitForFinished(60000));
        // The line shows that the archive had been read before the process ended, in both rows
        // alike.
        QCOMPARE(probe.readAllStandardOutput(), QByteArray("archive read\n"));
        if (ownHandler) {
            QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
            // The code 42 is how the program's own handler is recognised: the process ends by a
            // normal exit, not by the signal.
            QCOMPARE(probe.exitCode(), 42);
        } else {
            QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
            // For a process killed by a signal, QProcess on Unix gives the signal's number as the
            // exit code.
            QCOMPARE(probe.exitCode(), SIGBUS);
        }
#endif
    }

    void crcFastPathMatchesTheTable()
    {
        QByteArray data(4096 + 67, '\0');
        QRandomGenerator random(7);
        for (auto& c : data)
            c = char(random.generate());
        // The published check value of this CRC. It anchors the result itself, whereas the loop
        // below only shows that two routines agree with each other.
        QCOMPARE(Crc32::Compute("123456789"), 0xCBF43926u);
        // The lengths lie on and next to 16, 64 and 128, where a routine that works in blocks
        // passes from whole blocks to single bytes. The offsets 1 and 3 let the data start at an
        // uneven address.
        for (int length : {0, 1, 15, 16, 63, 64, 65, 127, 128, 1000, 4096, 4096 + 67}) {
            for (int offset : {0, 1, 3}) {
                // For the longest length the view is shortened to what is left: at offset 3 that
                // is 4163 - 3 = 4160 bytes.
                const QByteArrayView view = QByteArrayView(data).sliced(offset, std::min<qsizetype>(length, data.size() - offset));
                QCOMPARE(Crc32::Compute(view), Crc32::ComputePortable(view));
            }
        }
        // Continuing a CRC over two parts gives the CRC of the whole, and so does combining
        // the CRCs of the two parts.
        QCOMPARE(Crc32::Compute(QByteArrayView(data).sliced(100), Crc32::Compute(QByteArrayView(data).first(100))),
                 Crc32::Compute(data));
        // Splits of 0 and 4096 + 67 leave one part empty, whose CRC must not change the other's.
        for (qsizetype split : {0, 1, 3, 64, 100, 4096, 4096 + 66, 4096 + 67}) {
            const QByteArrayView all(data);
            // Combining takes the two sums and the length of the second part alone; the bytes are
            // not read again.
            QCOMPARE(Crc32::Combine(Crc32::Compute(all.first(split)), Crc32::Compute(all.sliced(split)), all.size() - split),
                     Crc32::Compute(all));
        }
        // Zeros advance a CRC like any other bytes, so their number matters. The length of over 3
        // MiB tries the combination with a far larger second part than the splits above.
        const QByteArray zeros(3 * 1024 * 1024 + 5, '\0');
        QCOMPARE(Crc32::Combine(Crc32::Compute(data), Crc32::Compute(zeros), zeros.size()), Crc32::Compute(data + zeros));
    }
};

// QProcess and the file tests need a core application but no display, which is what the guiless
// main sets up.
QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
