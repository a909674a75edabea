// The record layer: string-pool lengths and encodings, configurations, package headers,
// typed values, and what happens when the data ends or lies.

#include "ChunkWriter.h"

#include "Ferolin.ApkReader/ApkReaderException.h"
#include "Ferolin.ApkReader/ResReader.h"
#include "Ferolin.ApkReader/Utils/BoundedStream.h"
#include "Ferolin.ApkReader/Utils/Helper.h"

#include <QBuffer>
#include <QTest>

using namespace Ferolin::ApkReader;
using namespace Ferolin::ApkReader::Res;
using namespace ApkTest;

namespace {

// The poolBoundary rows compare against this text in full, so a change of wording in the pool
// reader has to be repeated here.
const QString Boundary = QStringLiteral("The length of the content exceeds the ResStringPool block boundary.");

// Reads in the order the format demands: the common chunk header, the pool header built from it,
// then the pool, each starting where the one before stopped. A failure leaves by exception, so the
// reader is handed to the caller only when the whole pool was read.
ResStringPool readPool(const QByteArray& chunk, ResReader* after = nullptr)
{
    ResReader reader(chunk);
    const auto header = reader.ReadResChunk_header();
    ResStringPool pool = reader.ReadResStringPool(reader.ReadResStringPool_header(header));
    if (after)
        *after = reader;
    return pool;
}

// Turns a failure into text, so that one QCOMPARE covers both the throw and its message. Only
// ApkReaderException is caught; another exception type passes through and ends the test. The
// bracketed text stands for a call that returned normally.
QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ApkReaderException& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("<no failure>");
}

} // namespace

// Nearly all tests build their input as bytes in memory, read it once and compare both the values
// and the reader's final position. The position matters as much as the values: records follow one
// another without markers, so a reader that stops early or late misreads everything behind. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestChunkReader : public QObject {
    Q_OBJECT

private slots:
    // A set high bit in the first unit announces a second unit and is not part of the number. The
    // unit is one byte in UTF-8 pools and two little-endian bytes in UTF-16 pools, and the first
    // unit holds the upper part.
    void decodeLength_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("length");
        QTest::addColumn<int>("next");
        QTest::newRow("utf8 short") << true << QByteArray::fromHex("05") << 5u << 1;
        // The high bit of 0x80 is dropped, which leaves 0 for the upper part: 0 * 256 + 0x85 =
        // 133.
        QTest::newRow("utf8 long form") << true << QByteArray::fromHex("8085") << 133u << 2;
        QTest::newRow("utf8 largest") << true << QByteArray::fromHex("ffff") << 0x7FFFu << 2;
        QTest::newRow("utf16 short") << false << QByteArray::fromHex("0100") << 1u << 2;
        // The bytes 01 80 form the unit 0x8001; without the high bit the upper part is 1, so 1 *
        // 65536 + 0 = 65536.
        QTest::newRow("utf16 long form 65536") << false << QByteArray::fromHex("01800000") << 65536u << 4;
        // With one bit spent on the marker, 31 bits remain, which keeps the length positive even
        // as a signed 32-bit number.
        QTest::newRow("utf16 largest") << false << QByteArray::fromHex("ffffffff") << 0x7FFFFFFFu << 4;
    }
    void decodeLength()
    {
        QFETCH(bool, utf8);
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, length);
        QFETCH(int, next);
        // Passed by reference: it says where to decode and comes back just behind the length,
        // where the next field starts.
        qsizetype position = 0;
        const quint32 got = utf8 ? Utils::Helper::DecodeLengthUtf8(bytes, position)
                                 : Utils::Helper::DecodeLengthUtf16(bytes, position);
        QCOMPARE(got, length);
        QCOMPARE(position, next);
    }

    // In the "cut" rows the first unit is complete and has its high bit set, so the decoder learns
    // only then that it needs more bytes than there are.
    void decodeLengthPastTheData_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("utf8 nothing") << true << QByteArray();
        QTest::newRow("utf8 long form cut") << true << QByteArray::fromHex("80");
        QTest::newRow("utf16 half a unit") << false << QByteArray::fromHex("01");
        // The bytes 00 80 form the unit 0x8000, which asks for a second unit of two bytes, and one
        // byte is left.
        QTest::newRow("utf16 long form cut") << false << QByteArray::fromHex("008000");
    }
    void decodeLengthPastTheData()
    {
        QFETCH(bool, utf8);
        QFETCH(QByteArray, bytes);
        qsizetype position = 0;
        QVERIFY_THROWS_EXCEPTION(ApkReaderException, utf8 ? Utils::Helper::DecodeLengthUtf8(bytes, position)
                                                           : Utils::Helper::DecodeLengthUtf16(bytes, position));
    }

    // Where an entry of raw is set, it stands for the encoded string, lengths and terminator
    // included. This lets a row hold bytes that no QString would encode to.
    void poolStrings_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QStringList>("expected");

        PoolSpec hello;
        hello.strings = QStringList{QStringLiteral("hello")};
        // A UTF-8 string carries two lengths, first in UTF-16 units and then in bytes, followed by
        // the text and a NUL. For plain ASCII both are the same, here 5 and 5.
        hello.raw[0] = QByteArray::fromHex("0505") + "hello" + QByteArray(1, '\0');
        QTest::newRow("utf8 hello") << StringPool(hello) << QStringList{QStringLiteral("hello")};

        // 133 is above 127, the largest length one byte can hold, so both lengths take two bytes.
        // The short string behind it is found only through its own offset.
        const QString s133(133, QLatin1Char('a'));
        QTest::newRow("utf8 two-byte lengths") << StringPool({s133, QStringLiteral("b")})
                                               << QStringList{s133, QStringLiteral("b")};
        // Here the two lengths differ: 7 UTF-16 units, but 12 bytes, since é takes two bytes and
        // each of the two Chinese characters three. Mixing them up would cut the text.
        QTest::newRow("utf8 multi-byte") << StringPool({QStringLiteral("élan 完整")})
                                         << QStringList{QStringLiteral("élan 完整")};

        PoolSpec invalid;
        invalid.strings = QStringList{QString()};
        // 0xFF never occurs in UTF-8. It must become one replacement character and leave its
        // neighbours A and B as they are, not fail the whole pool.
        invalid.raw[0] = QByteArray::fromHex("0303") + QByteArray::fromHex("41ff42") + QByteArray(1, '\0');
        QTest::newRow("utf8 invalid byte") << StringPool(invalid) << QStringList{QStringLiteral("A\uFFFDB")};

        PoolSpec bom;
        bom.strings = QStringList{QString()};
        // These three bytes are U+FEFF in UTF-8. A decoder that takes them for a byte-order mark
        // drops them and returns an empty string; as pool content they have to survive.
        bom.raw[0] = QByteArray::fromHex("0203") + QByteArray::fromHex("efbbbf") + QByteArray(1, '\0');
        QTest::newRow("utf8 leading mark kept") << StringPool(bom) << QStringList{QString(QChar(0xFEFF))};

        // The single-unit form ends at 32767, so this length is written as the two units 0x8001
        // and 0x0000.
        const QString s65536(65536, QLatin1Char('z'));
        QTest::newRow("utf16 long form") << StringPool({s65536}, false) << QStringList{s65536};
        // The emoji is a surrogate pair, so the string has 4 units, and the length counts units,
        // not characters.
        QTest::newRow("utf16 pair kept") << StringPool({QStringLiteral("x\U0001F600y")}, false)
                                         << QStringList{QStringLiteral("x\U0001F600y")};

        PoolSpec lone;
        lone.utf8 = false;
        lone.strings = QStringList{QString()};
        // Length 2, then the high surrogate 0xD800 without its partner, the letter A and the
        // terminator. Only the surrogate is replaced; the A must not be swallowed as its second
        // half.
        lone.raw[0] = QByteArray::fromHex("0200" "00d8" "4100" "0000");
        QTest::newRow("utf16 lone surrogate") << StringPool(lone) << QStringList{QStringLiteral("\uFFFDA")};
    }
    void poolStrings()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QStringList, expected);
        const ResStringPool pool = readPool(chunk);
        QCOMPARE(pool.StringCount(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(pool.GetString(quint32(i)), expected.at(i));
        // An absent index is a legal value in resource records and yields an empty string. An
        // index equal to the count is an error, since valid ones end at count - 1.
        QCOMPARE(pool.GetString(std::nullopt), QString());
        QCOMPARE(messageOf([&] { pool.GetString(quint32(expected.size())); }),
                 QStringLiteral("index >= %1").arg(expected.size()));
    }

    void poolStylesAndExtraBytes()
    {
        PoolSpec spec;
        spec.strings = QStringList{QStringLiteral("Plain bold"), QStringLiteral("b"), QStringLiteral("i")};
        // A span is the index of its tag name in the same pool, then the first and last character,
        // both inclusive. {1, 6, 9} puts the tag "b" on the word "bold" in "Plain bold".
        spec.styles = {{{1, 6, 9}}, {{1, 0, 1}, {2, 0, 0}}};
        spec.trailing = QByteArray(4, '\x7f');
        const QByteArray chunk = StringPool(spec);
        ResReader rest;
        // The marker lies behind the chunk, so reading it back shows that the pool neither left
        // bytes over nor took any from its neighbour.
        const ResStringPool pool = readPool(chunk + Bytes().u32(0xC0FFEE).data(), &rest);

        QCOMPARE(pool.styles.size(), 2);
        QCOMPARE(pool.styles[0].size(), 2); // the span and its terminator
        QCOMPARE(pool.styles[0][0].name.index, std::optional<quint32>(1));
        QCOMPARE(pool.styles[0][0].firstChar, 6u);
        QCOMPARE(pool.styles[0][0].lastChar, 9u);
        QVERIFY(pool.styles[0][1].IsEnd());
        QCOMPARE(pool.styles[1].size(), 3);
        QCOMPARE(pool.styles[1][1].name.index, std::optional<quint32>(2));
        QVERIFY(pool.styles[1][2].IsEnd());
        // The extra bytes are read past: the reader stands at the chunk's end.
        QCOMPARE(rest.Position(), chunk.size());
        QCOMPARE(rest.ReadUInt32(), 0xC0FFEEu);
    }

    // A row names a header field by its byte offset in the chunk. A delta other than 0 is added to
    // the field's present value; with a delta of 0 the field is overwritten with value.
    void poolBoundary_data()
    {
        QTest::addColumn<qsizetype>("field");
        QTest::addColumn<quint32>("delta");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("message");
        // 1003 strings would need 4012 bytes of offsets, far more than a chunk with three short
        // words holds.
        QTest::newRow("string count + 1000") << PoolStringCount << 1000u << 0u << Boundary;
        // Four bytes per offset make 0x40000000 * 4 = 2^32, which is 0 in 32-bit arithmetic. The
        // check has to calculate wider, or this count would look like an empty table.
        QTest::newRow("string count 0x40000000") << PoolStringCount << 0u << 0x40000000u << Boundary;
        QTest::newRow("string count 0xFFFFFFFF") << PoolStringCount << 0u << 0xFFFFFFFFu << Boundary;
        QTest::newRow("style count 0xFFFFFFFF") << PoolStyleCount << 0u << 0xFFFFFFFFu << Boundary;
        // Offset 20 holds where the string data starts, counted from the start of the chunk. A 0
        // would point back at the chunk's own header.
        QTest::newRow("strings start 0") << qsizetype(20) << 0u << 0u << Boundary;
        QTest::newRow("strings start past the end") << qsizetype(20) << 0u << 0x10000u << Boundary;
        // Offset 4 is the size of the whole chunk, and the pool header alone takes 28 bytes.
        QTest::newRow("chunk size below its header") << qsizetype(4) << 0u << 20u << Boundary;
    }
    void poolBoundary()
    {
        QFETCH(qsizetype, field);
        QFETCH(quint32, delta);
        QFETCH(quint32, value);
        QFETCH(QString, message);
        QByteArray chunk = StringPool({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        Patch32(chunk, field, delta ? ReadU32(chunk, field) + delta : value);
        QCOMPARE(messageOf([&] { readPool(chunk); }), message);
    }

    void poolOffsetsOutsideTheData_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QByteArray offset = StringPool({QStringLiteral("one"), QStringLiteral("two")});
        // The offset table follows the 28-byte header with four bytes per string, so this is the
        // offset of the second string.
        Patch32(offset, 28 + 4, 0x1000);
        QTest::newRow("string offset") << offset;

        PoolSpec longer;
        longer.strings = QStringList{QString()};
        // Both lengths claim 127 while five letters follow.
        longer.raw[0] = QByteArray::fromHex("7f7f") + "short";
        QTest::newRow("utf8 length") << StringPool(longer);

        PoolSpec longer16;
        longer16.utf8 = false;
        longer16.strings = QStringList{QString()};
        // 0x7FFF has its high bit clear, so this is a one-unit length of 32767 with a single
        // character behind it.
        longer16.raw[0] = QByteArray::fromHex("ff7f4100");
        QTest::newRow("utf16 length") << StringPool(longer16);

        PoolSpec style;
        style.strings = QStringList{QStringLiteral("s")};
        style.styles = {{{0, 0, 0}}};
        QByteArray styleChunk = StringPool(style);
        // Style offsets come after the string offsets. With one string there is one offset of four
        // bytes to step over.
        Patch32(styleChunk, 28 + 4, 0x400); // the style offset
        QTest::newRow("style offset") << styleChunk;
    }
    void poolOffsetsOutsideTheData()
    {
        QFETCH(QByteArray, chunk);
        // No string is asked for here: bad offsets and lengths have to be found while the pool
        // itself is read.
        QVERIFY_THROWS_EXCEPTION(ApkReaderException, readPool(chunk));
    }

    void hostilePoolsStayBounded()
    {
        // 20,000 offsets into one run of 0xFF bytes, where every offset reads as a string of
        // 32,767 bytes. Decoding them all would take gigabytes; the pool refuses instead.
        PoolSpec spec;
        const int count = 20000;
        QByteArray run(40000, '\xff');
        spec.strings = QStringList{QString()};
        spec.raw[0] = run;
        QByteArray chunk = StringPool(spec);
        Bytes offsets;
        // Each string alone is valid: the highest offset is 6999, and 6999 + 4 length bytes +
        // 32767 = 39770 stays within the run of 40000. Only the sum gives the pool away.
        for (int i = 0; i < count; ++i)
            offsets.u32(quint32(i % 7000));
        // Written by hand because the offsets must share data. The fields are string count, style
        // count, the UTF-8 flag, the start of the strings behind the offset table, and no styles.
        chunk = Chunk(0x0001,
                      Bytes().u32(count).u32(0).u32(0x100).u32(28 + 4 * count).u32(0),
                      QByteArray(offsets) + run);
        // Reading succeeds, since the text of a string is decoded only when it is asked for. The
        // limit therefore has to hold across calls of GetString on one pool.
        const ResStringPool pool = readPool(chunk);
        QCOMPARE(pool.StringCount(), count);
        QCOMPARE(messageOf([&] {
                     for (int i = 0; i < count; ++i)
                         pool.GetString(quint32(i));
                 }),
                 QStringLiteral("The strings of the string pool overlap one another."));

        // Styles that all start at the same spans are refused the same way.
        PoolSpec styles;
        styles.strings = QStringList{QStringLiteral("s")};
        QList<Span> spans;
        for (int i = 0; i < 500; ++i)
            spans.append({0, 0, 0});
        styles.styles = {spans};
        QByteArray styled = StringPool(styles);
        Bytes many;
        // Every style starts at offset 0, so 2000 styles of 500 spans and a terminator would
        // unfold to about a million records out of 501 stored ones.
        for (int i = 0; i < 2000; ++i)
            many.u32(0);
        // Header offset 24 says where the style data starts, counted from the start of the chunk.
        // The body begins 28 bytes later, hence the subtractions; its first 8 bytes are one string
        // offset and one style offset.
        const qsizetype stylesStart = ReadU32(styled, 24);
        const QByteArray body = styled.mid(28);
        const QByteArray strings = body.mid(8, stylesStart - 28 - 8);
        const QByteArray styleData = body.mid(stylesStart - 28);
        // The new table has 1 string offset and 2000 style offsets, 4 + 8000 bytes, so the strings
        // now start at 8032 and the styles right behind them.
        const QByteArray hostile = Chunk(0x0001,
                                         Bytes().u32(1).u32(2000).u32(0x100).u32(28 + 4 + 8000)
                                             .u32(28 + 4 + 8000 + quint32(strings.size())),
                                         Bytes().u32(0).raw(many).raw(strings).raw(styleData).data());
        // Unlike strings, styles are expanded while the pool is read, so the refusal comes from
        // readPool itself.
        QCOMPARE(messageOf([&] { readPool(hostile); }), QStringLiteral("The styles of the string pool overlap one another."));
    }

    // The record grew over time, and its size says which groups of fields it has. Fields behind
    // that size stay at zero or empty, and bytes beyond the known 52 are skipped.
    void config_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("consumed");
        QTest::addColumn<quint8>("screenLayout");
        QTest::addColumn<quint16>("screenWidthDp");
        QTest::addColumn<QString>("script");
        QTest::addColumn<quint8>("colorMode");
        QTest::newRow("28 stops after minorVersion") << qint64(28) << qint64(28) << quint8(0) << quint16(0) << QString() << quint8(0);
        QTest::newRow("32") << qint64(32) << qint64(32) << quint8(0x12) << quint16(0) << QString() << quint8(0);
        QTest::newRow("36") << qint64(36) << qint64(36) << quint8(0x12) << quint16(0x3456) << QString() << quint8(0);
        QTest::newRow("48") << qint64(48) << qint64(48) << quint8(0x12) << quint16(0x3456) << QStringLiteral("Latn") << quint8(0);
        QTest::newRow("52") << qint64(52) << qint64(52) << quint8(0x12) << quint16(0x3456) << QStringLiteral("Latn") << quint8(0x9A);
        QTest::newRow("64 reads 52, drops 12") << qint64(64) << qint64(64) << quint8(0x12) << quint16(0x3456) << QStringLiteral("Latn") << quint8(0x9A);
    }
    void config()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, consumed);
        QFETCH(quint8, screenLayout);
        QFETCH(quint16, screenWidthDp);
        QFETCH(QString, script);
        QFETCH(quint8, colorMode);
        // 64 bytes with every group filled, then a sentinel
        Bytes b;
        // This line fills bytes 0 to 19. The lines below end at 28, 32, 36, 48, 52 and 64, the
        // sizes in the rows, so each row cuts the record between two groups.
        b.u32(quint32(size)).u16(310).u16(260).raw("frCA").u8(1).u8(2).u16(480).u8(3).u8(4).u8(5).u8(0);
        b.u16(1080).u16(1920).u16(26).u16(0);
        b.u8(0x12).u8(0x22).u16(360);
        b.u16(0x3456).u16(0x789A);
        b.raw("Latn").raw(QByteArray("POSIX\0\0\0", 8));
        b.u8(0x01).u8(0x9A).u16(0);
        b.zeros(12);
        // The sentinel follows the cut directly. The filler behind it lets a reader that goes too
        // far deliver wrong values, which the comparisons show.
        QByteArray data = b.data().left(size) + Bytes().u32(0xFEEDBEEF).data() + QByteArray(64, '\x55');
        ResReader reader(data);
        const ResTable_config config = reader.ReadResTable_config(size);
        QCOMPARE(reader.Position(), consumed);
        QCOMPARE(reader.ReadUInt32(), 0xFEEDBEEFu);
        QCOMPARE(config.mcc, quint16(310));
        QCOMPARE(config.density, quint16(480));
        QCOMPARE(config.sdkVersion, quint16(26));
        QCOMPARE(config.GetLocal(), QStringLiteral("fr-CA"));
        QCOMPARE(config.screenLayout, screenLayout);
        QCOMPARE(config.screenWidthDp, screenWidthDp);
        // The script is four UTF-16 units without a terminator, so its length has to be given. A
        // first unit of 0 means that the record had no script.
        const QString gotScript = config.localeScript[0] ? QString(reinterpret_cast<const QChar*>(config.localeScript.data()), 4) : QString();
        QCOMPARE(gotScript, script);
        QCOMPARE(config.colorMode, colorMode);
    }

    // Up to the last public key the header takes 8 + 4 + 256 + 16 = 284 bytes. The optional type
    // id offset makes it 288, and anything further is unknown and skipped.
    void packageHeader_data()
    {
        QTest::addColumn<int>("headerSize");
        QTest::addColumn<bool>("hasTypeIdOffset");
        QTest::newRow("284: no typeIdOffset") << 284 << false;
        QTest::newRow("288: typeIdOffset, nothing dropped") << 288 << true;
        QTest::newRow("300: 12 bytes dropped") << 300 << true;
    }
    void packageHeader()
    {
        QFETCH(int, headerSize);
        QFETCH(bool, hasTypeIdOffset);
        Bytes b;
        b.u16(0x0200).u16(quint16(headerSize)).u32(quint32(headerSize));
        b.u32(0x7F);
        // The name field is 128 UTF-16 units, so the letters sit at the even bytes 0 and 2.
        QByteArray name(256, '\0');
        name[0] = 'p';
        name[2] = 'k';
        b.raw(name).u32(288).u32(2).u32(400).u32(3);
        b.u32(0xAB); // typeIdOffset, when the header holds it
        // b holds 288 bytes here. For 300 this adds 12; for 284 the difference is negative and
        // nothing is added.
        b.zeros(headerSize - b.size() > 0 ? headerSize - b.size() : 0);
        // For 284 the cut removes the type id offset again and puts the sentinel in its place, so
        // a reader that ignored the header size would take the sentinel for the offset.
        QByteArray data = b.data().left(headerSize) + Bytes().u32(0xFEEDBEEF).data() + QByteArray(32, '\0');
        ResReader reader(data);
        const auto header = reader.ReadResChunk_header();
        const ResTable_package package = reader.ReadResTable_package(header);
        QCOMPARE(reader.Position(), headerSize);
        QCOMPARE(reader.ReadUInt32(), 0xFEEDBEEFu);
        QCOMPARE(package.id, 0x7Fu);
        // The name comes back at its full field width with the NULs still in it, which is why only
        // its start is compared.
        QCOMPARE(package.name.size(), 128);
        QVERIFY(package.name.startsWith(QLatin1String("pk")));
        QCOMPARE(package.keyStrings, 400u);
        QCOMPARE(package.typeIdOffset.has_value(), hasTypeIdOffset);
        if (hasTypeIdOffset)
            QCOMPARE(*package.typeIdOffset, 0xABu);
    }

    // The upper 24 bits are a signed mantissa, and bits 4 and 5 choose the radix, which divides it
    // by 1, 2^7, 2^15 or 2^23.
    void complexValue_data()
    {
        QTest::addColumn<quint32>("data");
        QTest::addColumn<float>("value");
        QTest::newRow("mantissa 16, radix 0") << 0x1000u << 16.0f;
        QTest::newRow("mantissa 128, radix 1") << 0x8010u << 1.0f;
        QTest::newRow("negative mantissa keeps its sign") << 0xFFFFFF00u << -1.0f;
        // The mantissa is 0x1000 = 4096 and radix 2 divides by 32768, which gives 0.125.
        QTest::newRow("radix 2") << 0x00100020u << 0.125f;
        // The mantissa is -2^23, the lowest 24 bits can hold; divided by 2^23 it is exactly -1.
        QTest::newRow("radix 3, most negative mantissa") << 0x80000030u << -1.0f;
    }
    void complexValue()
    {
        QFETCH(quint32, data);
        QFETCH(float, value);
        Res_value v;
        v.data = data;
        QCOMPARE(v.ComplexValue(), value);
    }

    // One data word is read in several ways. The conversions do not look at the type field, so
    // choosing the fitting one is up to the caller.
    void valueConversions()
    {
        Res_value v;
        // The bit pattern of 1.5 as an IEEE float: the bits are taken over as they are, the number
        // is not converted.
        v.data = 0x3FC00000;
        QCOMPARE(v.FloatValue(), 1.5f);
        v.data = 0xFF336699;
        const auto c = v.ColorValue();
        QCOMPARE(c.alpha, quint8(0xFF));
        QCOMPARE(c.red, quint8(0x33));
        QCOMPARE(c.green, quint8(0x66));
        QCOMPARE(c.blue, quint8(0x99));
        QCOMPARE(v.ReferenceValue().ident, std::optional<quint32>(0xFF336699));
        // All bits set means "no entry" for references and strings alike, and has to turn into an
        // absent value, not into index 4294967295.
        v.data = 0xFFFFFFFF;
        QVERIFY(!v.ReferenceValue().ident);
        QVERIFY(!v.StringValue().index);
    }

    void getLocal_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("country");
        QTest::addColumn<QString>("locale");
        QTest::newRow("language only") << QByteArray("en", 2) << QByteArray("\0\0", 2) << QStringLiteral("en");
        QTest::newRow("language and country") << QByteArray("en", 2) << QByteArray("US", 2) << QStringLiteral("en-US");
        QTest::newRow("neither") << QByteArray("\0\0", 2) << QByteArray("\0\0", 2) << QString();
        QTest::newRow("leading NUL trimmed") << QByteArray("\0e", 2) << QByteArray("\0\0", 2) << QStringLiteral("e");
        // 0x99 has its high bit set, which marks a packed three-letter language. GetLocal does not
        // unpack it: both bytes come out as the characters U+0099 and *.
        QTest::newRow("packed form taken as characters")
            << QByteArray("\x99\x2a", 2) << QByteArray("\0\0", 2) << QStringLiteral("\u0099*");
    }
    void getLocal()
    {
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, country);
        QFETCH(QString, locale);
        ResTable_config config;
        // char may be signed. Without the step over quint8 a byte such as 0x99 would widen to
        // 0xFF99.
        config.language = {char16_t(quint8(language[0])), char16_t(quint8(language[1]))};
        config.country = {char16_t(quint8(country[0])), char16_t(quint8(country[1]))};
        QCOMPARE(config.GetLocal(), locale);
    }

    void recordsCutShortFail()
    {
        const QByteArray full(64, '\x01');
        using Read = std::function<void(ResReader&)>;
        // Each record is paired with the exact number of bytes it takes. It must end precisely
        // there, and one byte less must throw instead of giving a partly filled record.
        const QList<QPair<int, Read>> records = {
            {8, [](ResReader& r) { r.ReadResChunk_header(); }},
            {8, [](ResReader& r) { r.ReadRes_value(); }},
            {8, [](ResReader& r) { r.ReadResTable_entry(); }},
            {20, [](ResReader& r) { r.ReadResXMLTree_attrExt(); }},
            {20, [](ResReader& r) { r.ReadResXMLTree_attribute(); }},
            {12, [](ResReader& r) { r.ReadResXMLTree_cdataExt(); }},
            {28, [](ResReader& r) { r.ReadResTable_config(28); }},
        };
        for (const auto& [size, read] : records) {
            ResReader whole(full.left(size));
            read(whole);
            QVERIFY(whole.AtEnd());
            ResReader cut(full.left(size - 1));
            QVERIFY_THROWS_EXCEPTION(ApkReaderException, read(cut));
        }
    }

    void boundedStream()
    {
        QByteArray bytes = "0123456789abcdef";
        QBuffer underlying(&bytes);
        QVERIFY(underlying.open(QIODevice::ReadWrite));
        // Window position 0 is byte 4 of the buffer, and the window ends before byte 12.
        Utils::BoundedStream window(&underlying, 4, 8);
        QVERIFY(window.open(QIODevice::ReadWrite));
        QCOMPARE(window.size(), 8);
        QCOMPARE(window.read(100), QByteArray("456789ab")); // cut at the window's end
        QCOMPARE(window.read(1), QByteArray());
        // The end itself is a valid position, as in any file; one step further is not.
        QVERIFY(window.seek(8));
        QVERIFY(!window.seek(9));
        QVERIFY(!window.seek(-1));
        QVERIFY(window.seek(6));
        // Window position 6 is byte 10 of the buffer, so the two letters replace "ab" and fill the
        // window to its last byte.
        QCOMPARE(window.write("XY", 2), 2);
        // At the end of the window a write fails as a whole, although the underlying buffer has
        // four more bytes.
        QCOMPARE(window.write("Z", 1), -1);
        QCOMPARE(window.errorString(), QStringLiteral("Cannot write past the end of a BoundedStream."));
        QCOMPARE(bytes, QByteArray("0123456789XYcdef"));
        // The position is at the end after the writes, yet the full window comes back: ReadFully
        // starts from the window's beginning.
        QCOMPARE(window.ReadFully(), QByteArray("456789XY"));
        QCOMPARE(underlying.pos(), 12);

        // A window of length 0 at the very end of the buffer is legal and reads as empty.
        Utils::BoundedStream empty(&underlying, 16, 0);
        QVERIFY(empty.open(QIODevice::ReadOnly));
        QCOMPARE(empty.ReadFully(), QByteArray());
    }
};

// The test needs no display, hence the guiless main. The moc file is included below because the
// class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestChunkReader)
#include "tst_chunks.moc"
