// The resource table reader over tables built chunk by chunk.

#include "ChunkWriter.h"

#include "Ferolin.ApkReader/ApkReaderException.h"
#include "Ferolin.ApkReader/ArscReader.h"

#include <QBuffer>
#include <QSet>
#include <QTest>

#include <functional>

using namespace Ferolin::ApkReader;
using namespace Ferolin::ApkReader::Arsc;
using namespace ApkTest;

namespace {

// Turns the outcome of a full read into text. The marker returned on success is no message the
// reader gives, so a damaged table that is accepted after all fails the comparison with its own
// readable value. Exceptions of other types are not caught and end the test function.
QString messageOf(const QByteArray& table)
{
    try {
        ArscReader::Read(table);
    } catch (const ApkReaderException& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("<no failure>");
}

// Collects the identifiers in the order the container yields them, so comparing with a literal
// list checks the order as well as the content.
QList<quint32> idsOf(const ArscTable& table)
{
    QList<quint32> ids;
    for (const auto& [id, value] : table.Entries)
        ids.append(id);
    return ids;
}

// Differs from messageOf in two ways: it runs any callable, so it serves both kinds of read and
// single string lookups, and it reports success as an empty string, which lets a data row say
// "must not fail" by giving an empty expectation.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ApkReaderException& e) {
        return QString::fromStdString(e.what());
    }
    return QString();
}

} // namespace

// Tests build a table as bytes with the chunk helpers, sometimes overwrite a 32-bit field, and
// pass it to the reader. Valid tables are checked by their content, damaged ones by the exact
// message. The selective read is measured against a whole read of the same bytes, so the two must
// change together.
class TestArscReader : public QObject {
    Q_OBJECT

private slots:
    void readsPackagesTypesAndEntries()
    {
        // Type 2 gets two spec chunks of different lengths and two type chunks. The first type
        // chunk mixes present and absent entries; the second holds a French value for entry 0
        // under its own configuration.
        const QByteArray table = Table(
            StringPool({QStringLiteral("Hello"), QStringLiteral("Bonjour")}),
            {PackageChunk(0x7F, QStringLiteral("com.example.app"),
                          {TypeSpec(2, {0, 0x40000000}),
                           TypeSpec(2, {1, 2, 3, 4, 5, 6}),
                           Type(2, {Simple(0x03, 0), std::nullopt, Simple(0x10, 42), std::nullopt, std::nullopt,
                                    Simple(0x12, 1)}),
                           Type(2, {Simple(0x03, 1)}, Config(64, "fr", "CA", 480))})});
        // Uses the overload that reads from a device; the other tests pass the bytes directly. The
        // data is set before opening because QBuffer ignores setData while it is open.
        QBuffer device;
        device.setData(table);
        QVERIFY(device.open(QIODevice::ReadOnly));
        const ArscFile file = ArscReader::Read(device);

        QCOMPARE(file.TableSize, quint32(table.size()));
        QCOMPARE(file.GlobalStringPool.GetString(1u), QStringLiteral("Bonjour"));
        QCOMPARE(file.Packages.size(), 1);
        const ArscPackage& package = file.Packages[0];
        QCOMPARE(package.Name, QStringLiteral("com.example.app"));
        QCOMPARE(package.Id, 0x7Fu);
        // Type numbers start at 1 but string indexes at 0, so the name of type 2 is string 1 of
        // the type pool.
        QCOMPARE(package.TypeStrings.GetString(1u), QStringLiteral("string"));
        QCOMPARE(package.KeyStrings.GetString(0u), QStringLiteral("key"));
        QCOMPARE(package.TypeSpecFlags, std::optional(std::vector<quint32>{1, 2, 3, 4, 5, 6})); // the last one read
        QCOMPARE(package.Tables.size(), 2);
        // An identifier is package, type and entry index packed as 8, 8 and 16 bits: package 0x7F,
        // type 2, entry 5 gives 0x7F020005. Absent entries still use up their index, which is why
        // the list jumps from 0 to 2 to 5.
        QCOMPARE(idsOf(package.Tables[0]), (QList<quint32>{0x7F020000, 0x7F020002, 0x7F020005}));
        QCOMPARE(package.Tables[0].Entries.find(0x7F020002)->data, 42u);
        QVERIFY(!package.Tables[0].Entries.contains(0x7F020001));
        QCOMPARE(package.Tables[1].Config.GetLocal(), QStringLiteral("fr-CA"));
        QCOMPARE(package.Tables[1].Config.density, quint16(480));
        // The same identifier occurs in both tables with different data, 0 in the default one and
        // 1 here, so each type chunk has to keep entries of its own.
        QCOMPARE(package.Tables[1].Entries.find(0x7F020000)->data, 1u);
    }

    void absentEntries_data()
    {
        // Runs of absent entries are skipped in pairs; odd and even runs at every position.
        QTest::addColumn<QString>("pattern");
        for (const char* p : {"x", ".", "..", "...", "x.", ".x", "..x", "...x", "x..", "x...", ".x.x.x", "x.x.x.",
                              "....x....", "........", "x......x", ".......x"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    // Each present entry stores its own index as its value, so an identifier paired with a
    // neighbour's data is noticed. The pattern ".x.x.x" must give 0x7F030001, 0x7F030003 and
    // 0x7F030005 with the data 1, 3 and 5.
    void absentEntries()
    {
        QFETCH(QString, pattern);
        QList<std::optional<Entry>> entries;
        QList<quint32> expected;
        for (int i = 0; i < pattern.size(); ++i) {
            if (pattern[i] == QLatin1Char('x')) {
                entries.append(Simple(0x10, quint32(i)));
                expected.append(0x7F030000u | quint32(i));
            } else {
                entries.append(std::nullopt);
            }
        }
        const ArscFile file = ArscReader::Read(Table(StringPool(QStringList()), {PackageChunk(0x7F, {}, {Type(3, entries)})}));
        const ArscTable& table = file.Packages[0].Tables[0];
        QCOMPARE(idsOf(table), expected);
        // The low 16 bits of the identifier are the entry index, which is also the value written
        // above.
        for (quint32 id : expected)
            QCOMPARE(table.Entries.find(id)->data, id & 0xFFFF);
    }

    // Complex entries carry a list of records instead of one value. They leave nothing in the
    // result but keep their index, so the simple entries around them stay at 1 and 3. One complex
    // entry has two records and one has none, to cover both distances to the next entry.
    void complexEntriesAreReadPast()
    {
        const QByteArray table = Table(StringPool(QStringList()), {PackageChunk(0x7F, {}, {
            Type(4, {Complex(2), Simple(0x10, 7), Complex(0), Simple(0x10, 9)})})});
        const ArscFile file = ArscReader::Read(table);
        const ArscTable& t = file.Packages[0].Tables[0];
        QCOMPARE(idsOf(t), (QList<quint32>{0x7F040001, 0x7F040003}));
        QCOMPARE(t.Entries.find(0x7F040003)->data, 9u);
    }

    void tablesWithoutContent()
    {
        // The table announces no package; its string pool must be read all the same.
        const ArscFile none = ArscReader::Read(Table(StringPool({QStringLiteral("v")}), {}));
        QCOMPARE(none.GlobalStringPool.StringCount(), 1);
        QVERIFY(none.Packages.isEmpty());

        // A package with no types at all is valid; two of them must both be read.
        const ArscFile empty = ArscReader::Read(
            Table(StringPool(QStringList()), {PackageChunk(0x7F, QStringLiteral("a"), {}), PackageChunk(0x80, QStringLiteral("b"), {})}));
        QCOMPARE(empty.Packages.size(), 2);
        QCOMPARE(empty.Packages[1].Name, QStringLiteral("b"));
        QVERIFY(empty.Packages[1].Tables.isEmpty());
        // Without a spec chunk the flags stay unset, which is different from an empty list of
        // flags.
        QVERIFY(!empty.Packages[1].TypeSpecFlags);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("message");

        const QByteArray pool = StringPool({QStringLiteral("v")});
        // The valid table that several rows copy and then damage in one field. QByteArray detaches
        // on write, so patching a copy leaves this one intact for the following rows.
        const QByteArray good = Table(pool, {PackageChunk(0x7F, {}, {Type(2, {Simple(0x10, 1)})})});

        QTest::newRow("first chunk a string pool") << pool << QStringLiteral("No RES_TABLE_TYPE found!");
        QByteArray larger = good;
        // A chunk header is a 16-bit type, a 16-bit header size and a 32-bit total size, so offset
        // 4 is the table's own size. It must equal the amount of data.
        Patch32(larger, 4, quint32(good.size() + 4));
        QTest::newRow("size 4 larger than the file")
            << larger << QStringLiteral("The buffer size not matches to the resource table size.");
        // 0x0203 is 515 in decimal. This type is reported by number, while the next row's type is
        // reported by name.
        QTest::newRow("library chunk")
            << Table(pool, {PackageChunk(0x7F, {}, {Chunk(0x0203, Bytes().u32(0), {})})})
            << QStringLiteral("Unknow Data Type : 515");
        QTest::newRow("named chunk type")
            << Table(pool, {PackageChunk(0x7F, {}, {Chunk(0x0003, {}, {})})})
            << QStringLiteral("Unknow Data Type : RES_XML_TYPE");
        // A second string pool stands where the package belongs. Its offset is the 12 bytes of the
        // table header plus the length of the first pool.
        QTest::newRow("no package chunk")
            << Table(pool, {pool})
            << QStringLiteral("Expected a RES_TABLE_PACKAGE_TYPE chunk at offset %1, found RES_STRING_POOL_TYPE.").arg(12 + pool.size());

        // Counts raised far beyond the chunk that holds them.
        QByteArray entries = good;
        // The bytes are little-endian: type 0x0201 and header size 0x54, which is 84. Searching
        // from the end finds the type chunk because it is the last chunk of the table.
        const qsizetype type = entries.lastIndexOf(QByteArray::fromHex("01025400")); // type chunk header
        // The entry count lies 12 bytes into the type chunk. Four-byte offsets times 0x40000000
        // make exactly 2^32, which a 32-bit product would turn into 0. The 20 bytes left after the
        // 84-byte header are one offset of 4 and one simple entry of 16.
        Patch32(entries, type + 12, 0x40000000);
        QTest::newRow("entry count 0x40000000")
            << entries << QStringLiteral("The type chunk at offset %1 claims 1073741824 records; only 20 bytes are left.").arg(type + 84);

        QByteArray complex = Table(pool, {PackageChunk(0x7F, {}, {Type(2, {Complex(1)})})});
        // The table ends with the single 12-byte record of the complex entry, and the record count
        // is the 4 bytes just before it. The message gives the offset where the records start,
        // hence size minus 12.
        Patch32(complex, complex.size() - 12 - 4, 0xFFFFFFFF);
        QTest::newRow("complex count 0xFFFFFFFF")
            << complex << QStringLiteral("The complex entry at offset %1 claims 4294967295 records; only 12 bytes are left.").arg(complex.size() - 12);

        QByteArray typeSize = good;
        // Adding this size to the chunk's offset in 32 bits would wrap around to 16 bytes before
        // the chunk, so an end computed that way would look as if it lay inside the package.
        Patch32(typeSize, type + 4, 0xFFFFFFF0);
        QTest::newRow("type chunk past its package")
            << typeSize << QStringLiteral("The RES_TABLE_TYPE_TYPE chunk at offset %1 (4294967280 bytes) extends past the end of its package.").arg(type);

        QByteArray tiny = good;
        // A size of 4 does not even cover the 8 bytes of type, header size and size, so stepping
        // by it would land inside the same header.
        Patch32(tiny, type + 4, 4);
        QTest::newRow("chunk smaller than its header")
            << tiny << QStringLiteral("The RES_TABLE_TYPE_TYPE chunk at offset %1 has the size 4, less than its header.").arg(type);

        QByteArray packages = good;
        // Offset 8 of the table is the package count. One package is present, so reading the
        // second finds no bytes for its 8-byte chunk header at the very end of the data.
        Patch32(packages, 8, 0xFFFFFFFF);
        QTest::newRow("package count 0xFFFFFFFF")
            << packages << QStringLiteral("The data ends before the record at offset %1 is complete (8 bytes needed, 0 left).").arg(good.size());
    }
    void failures()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, message);
        QCOMPARE(messageOf(table), message);
    }

    // Reads one table both ways and compares them piece by piece. Whatever describes the table
    // must match in full; entries must be the whole read's entries filtered by the requested
    // identifiers.
    void selectedReadKeepsOnlyTheNamedEntries()
    {
        const QByteArray table = Table(
            StringPool({QStringLiteral("Hello"), QStringLiteral("Bonjour")}),
            {PackageChunk(0x7F, QStringLiteral("com.example.app"),
                          {TypeSpec(2, {1, 2, 3, 4}),
                           Type(2, {Complex(2), Simple(0x03, 0), std::nullopt, Simple(0x10, 42), Simple(0x10, 43)}),
                           Type(2, {Simple(0x03, 1)}, Config(64, "fr", "CA", 480)),
                           Type(3, {Simple(0x10, 5), Simple(0x10, 6)})}),
             PackageChunk(0x80, QStringLiteral("other"), {Type(2, {Simple(0x10, 9)})})});
        // A complex entry, an absent one and one past the end of its type name nothing to keep.
        const QSet<quint32> ids{0x7F020000, 0x7F020001, 0x7F020002, 0x7F020003, 0x7F030009, 0x80020000};
        const ArscFile whole = ArscReader::Read(table);
        const ArscFile selected = ArscReader::ReadSelected(table, ids);

        QCOMPARE(selected.TableSize, whole.TableSize);
        QCOMPARE(selected.GlobalStringPool.GetString(1u), QStringLiteral("Bonjour"));
        QCOMPARE(selected.Packages.size(), 2);
        for (qsizetype p = 0; p < whole.Packages.size(); ++p) {
            const ArscPackage& ours = selected.Packages[p];
            const ArscPackage& all = whole.Packages[p];
            QCOMPARE(ours.Name, all.Name);
            QCOMPARE(ours.Id, all.Id);
            QCOMPARE(ours.TypeStrings.GetString(1u), all.TypeStrings.GetString(1u));
            QCOMPARE(ours.TypeSpecFlags, all.TypeSpecFlags);
            // Every type chunk and its configuration, in file order; of the entries the named ones.
            QCOMPARE(ours.Tables.size(), all.Tables.size());
            for (qsizetype t = 0; t < all.Tables.size(); ++t) {
                QCOMPARE(ours.Tables[t].Config.GetLocal(), all.Tables[t].Config.GetLocal());
                QCOMPARE(ours.Tables[t].Config.density, all.Tables[t].Config.density);
                // Built by walking the whole read, so it inherits that order, and idsOf then
                // compares the order too.
                QList<quint32> expected;
                for (const auto& [id, value] : all.Tables[t].Entries) {
                    if (ids.contains(id))
                        expected.append(id);
                }
                QCOMPARE(idsOf(ours.Tables[t]), expected);
                for (quint32 id : expected)
                    QCOMPARE(ours.Tables[t].Entries.find(id)->data, all.Tables[t].Entries.find(id)->data);
            }
        }
        // Literal lists, because the loop above would also pass if both reads lost the same
        // entries. Value 43 at 0x7F020004 was not requested and must be missing.
        QCOMPARE(idsOf(selected.Packages[0].Tables[0]), (QList<quint32>{0x7F020001, 0x7F020003}));
        QCOMPARE(idsOf(selected.Packages[1].Tables[0]), (QList<quint32>{0x80020000}));
    }

    // Each row gives the identifier to select, the message of the whole read and that of the
    // selective read; an empty message means the read succeeds.
    void selectedReadLeavesTheRestUnread_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QString>("wholeFailure");
        QTest::addColumn<QString>("selectedFailure");

        const QByteArray pool = StringPool({QStringLiteral("v"), QStringLiteral("w")});
        // The middle entry is complex with a count far beyond its chunk.
        QByteArray broken = Table(pool, {PackageChunk(0x7F, {}, {Type(2, {Simple(0x10, 1), Complex(1), Simple(0x10, 3)})})});
        // Counting back from the end: 16 bytes of the last simple entry, 12 of the one record,
        // then the 4-byte count. The 28 bytes left in the message are those 12 and 16.
        Patch32(broken, broken.size() - 16 - 12 - 4, 0xFFFFFFFF);
        const QString tooMany = QStringLiteral("The complex entry at offset %1 claims 4294967295 records; only 28 bytes are left.")
                                    .arg(broken.size() - 28);
        // Entry 0 is stored before the damaged entry 1, so the selective read has what it needs
        // without reaching the bad count.
        QTest::newRow("damage after the last named entry") << broken << 0x7F020000u << tooMany << QString();
        // Entry 2 lies behind the damaged entry, so this selective read meets the bad count and
        // must report it with the same words as the whole read.
        QTest::newRow("damage before a named entry") << broken << 0x7F020002u << tooMany << tooMany;
        // The identifier belongs to type 3, and the damage sits in type 2, which then has nothing
        // requested in it.
        QTest::newRow("damage in a type named nowhere") << broken << 0x7F030000u << tooMany << QString();

        // The offset of the unused string 1 lies outside the string data.
        QByteArray strings = Table(pool, {PackageChunk(0x7F, {}, {Type(2, {Simple(0x03, 0)})})});
        // 12 bytes of table header, 28 of pool header and the 4-byte offset of string 0 lead to
        // the offset of string 1. The selected entry refers to string 0, so string 1 is not
        // needed.
        Patch32(strings, 12 + 28 + 4, 0x1000);
        QTest::newRow("string outside its data")
            << strings << 0x7F020000u << QStringLiteral("The string 1 of the string pool starts outside its data.") << QString();

        // What the summary needs fails the same either way.
        QByteArray missing = Table(pool, {PackageChunk(0x7F, {}, {Type(2, {Simple(0x10, 1)})})});
        Patch32(missing, 8, 2); // two packages, one present
        const QString ends = QStringLiteral("The data ends before the record at offset %1 is complete (8 bytes needed, 0 left).")
                                 .arg(missing.size());
        QTest::newRow("missing package") << missing << 0x7F020000u << ends << ends;
    }
    void selectedReadLeavesTheRestUnread()
    {
        QFETCH(QByteArray, table);
        QFETCH(quint32, id);
        QFETCH(QString, wholeFailure);
        QFETCH(QString, selectedFailure);
        QCOMPARE(failureOf([&] { ArscReader::Read(table); }), wholeFailure);
        // Declared outside the lambda so that the strings can be looked up after the read. After
        // an expected failure nothing was assigned to it, hence the early return below.
        ArscFile selected;
        QCOMPARE(failureOf([&] { selected = ArscReader::ReadSelected(table, {id}); }), selectedFailure);
        if (!selectedFailure.isEmpty())
            return;
        // A string of the pool is checked when it is asked for, with the whole read's message.
        QCOMPARE(selected.GlobalStringPool.GetString(0u), QStringLiteral("v"));
        // Applies to the row with the damaged string offset: the selective read succeeds there,
        // and the failure has to appear at this lookup.
        if (wholeFailure.contains(QLatin1String("string 1")))
            QCOMPARE(failureOf([&] { selected.GlobalStringPool.GetString(1u); }), wholeFailure);
    }

    void selectedReadOfAVeryLongType()
    {
        // Past 65,536 entries an index runs into the type's bits: entry 0x10005 of type 2 has
        // the identifier of entry 5 of type 3. A selective read takes such a type whole.
        QList<std::optional<Entry>> entries(0x10006);
        entries[5] = Simple(0x10, 1);
        entries[0x10005] = Simple(0x10, 2);
        const QByteArray table = Table(StringPool(QStringList()), {PackageChunk(0x7F, {}, {Type(2, entries)})});
        const ArscFile whole = ArscReader::Read(table);
        // The second identifier looks like type 3, although its entry is stored in the chunk of
        // type 2. Skipping chunks by comparing type numbers alone would lose it.
        const ArscFile selected = ArscReader::ReadSelected(table, {0x7F020005, 0x7F030005});
        QCOMPARE(idsOf(selected.Packages[0].Tables[0]), idsOf(whole.Packages[0].Tables[0]));
        QCOMPARE(selected.Packages[0].Tables[0].Entries.find(0x7F030005)->data, 2u);
    }

    void entriesKeepTheLastOfEqualIdentifiers()
    {
        // Identifiers repeat only when a type holds more than 65,536 entries.
        Res::Res_value a, b, c;
        a.data = 1;
        b.data = 2;
        c.data = 3;
        // The input is deliberately unsorted and repeats one identifier that is not next to its
        // twin, so the container has to order the pairs itself and still let the later value, 3,
        // win over 1.
        const ArscEntries entries({{0x7F020005, a}, {0x7F020001, b}, {0x7F020005, c}});
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.find(0x7F020005)->data, 3u);
        QCOMPARE(entries.find(0x7F020001)->data, 2u);
        // A missing identifier is answered with a null pointer, so callers must check before they
        // dereference; the tests above do so only for identifiers they know to be present.
        QCOMPARE(entries.find(0x7F020002), nullptr);
    }
};

// Runs the test functions without a GUI application. The moc include that follows is needed
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestArscReader)
#include "tst_arscreader.moc"
