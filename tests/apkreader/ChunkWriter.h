/*
 * Composes binary chunks from the inside out. Bytes appends the fields, Chunk puts a header with
 * computed sizes around them, and the other builders nest such results: Table holds a value pool
 * and packages, XmlDocumentChunk a pool, a resource map and nodes in the order the caller gives.
 * Strings are referred to by their index in a pool, and None stands for an absent reference.
 * Indexes and ids are not checked against each other, so a test can build inconsistent input, or
 * alter a finished chunk with Patch32.
 */
#pragma once

// Builds binary resource chunks for the tests, little-endian, field by field, so that a test
// can state exactly the bytes a reader meets (sizes, counts and offsets included).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <optional>

namespace ApkTest {

// Each appending method returns the object, so fields chain in file order, and the conversion lets
// a chain be passed where a QByteArray is expected.
class Bytes {
public:
    Bytes& u8(quint8 v) { m_data.append(char(v)); return *this; }
    Bytes& u16(quint16 v) { char b[2]; qToLittleEndian(v, b); m_data.append(b, 2); return *this; }
    Bytes& u32(quint32 v) { char b[4]; qToLittleEndian(v, b); m_data.append(b, 4); return *this; }
    Bytes& raw(const QByteArray& b) { m_data.append(b); return *this; }
    Bytes& zeros(qsizetype n) { m_data.append(QByteArray(n, '\0')); return *this; }
    qsizetype size() const { return m_data.size(); }
    // Overwrites bytes already written; at + 4 must not exceed size(), as there is no check.
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, m_data.data() + at); }
    void patch16(qsizetype at, quint16 v) { qToLittleEndian(v, m_data.data() + at); }
    const QByteArray& data() const { return m_data; }
    operator QByteArray() const { return m_data; }

private:
    QByteArray m_data;
};

// No bounds check: four bytes must exist from at onwards.
inline quint32 ReadU32(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// The non-const data() detaches the array first, so other copies of the same chunk keep their
// bytes.
inline void Patch32(QByteArray& data, qsizetype at, quint32 v)
{
    qToLittleEndian(v, data.data() + at);
}

// A chunk: the header (type, headerSize, size) around the given header fields and body.
inline QByteArray Chunk(quint16 type, const QByteArray& headerFields, const QByteArray& body)
{
    // Both sizes include the 8 bytes of type, headerSize and size: 4 bytes of fields and a body of
    // 12 give 12 and 24. Nothing is padded here, so a body that needs alignment must bring its own
    // padding.
    Bytes b;
    b.u16(type).u16(quint16(8 + headerFields.size())).u32(quint32(8 + headerFields.size() + body.size()));
    b.raw(headerFields).raw(body);
    return b;
}

// name is the pool index of the tag's string; first and last are character positions in the styled
// string.
struct Span {
    quint32 name;
    quint32 first;
    quint32 last;
};

// The length in UTF-16 units, then in bytes. Up to 0x7F each takes one byte; above that the first
// byte carries the high bit and the upper part, so 300 (0x12C) becomes 0x81 0x2C. Two bytes hold
// at most 0x7FFF.
inline QByteArray Utf8Lengths(qsizetype chars, qsizetype bytes)
{
    Bytes b;
    for (qsizetype n : {chars, bytes}) {
        if (n > 0x7F)
            b.u8(quint8(0x80 | (n >> 8))).u8(quint8(n & 0xFF));
        else
            b.u8(quint8(n));
    }
    return b;
}

// The same scheme in 16-bit units: 0x12345 is written as 0x8001 0x2345.
inline QByteArray Utf16Length(qsizetype units)
{
    Bytes b;
    if (units > 0x7FFF)
        b.u16(quint16(0x8000 | (units >> 16))).u16(quint16(units & 0xFFFF));
    else
        b.u16(quint16(units));
    return b;
}

// A string-pool chunk with its strings in order. Raw entries replace a string's encoded
// bytes (lengths included) where a test needs bytes no encoder would write.
struct PoolSpec {
    QStringList strings;
    bool utf8 = true;
    QList<QList<Span>> styles; // each list without its terminator, which is added
    // Keyed by index in strings. The string at that index must exist, as a placeholder, or the
    // entry is never used.
    QMap<int, QByteArray> raw;
    QByteArray trailing;       // extra bytes at the end of the chunk
};

inline QByteArray StringPool(const PoolSpec& spec)
{
    Bytes data;
    QList<quint32> offsets;
    for (int i = 0; i < spec.strings.size(); ++i) {
        // Counted from the start of the string data, not of the chunk; stringsStart in the header
        // makes up the difference.
        offsets.append(quint32(data.size()));
        if (spec.raw.contains(i)) {
            // Copied as it is, without the terminating zero that encoded strings get.
            data.raw(spec.raw.value(i));
            continue;
        }
        const QString& s = spec.strings.at(i);
        if (spec.utf8) {
            const QByteArray bytes = s.toUtf8();
            data.raw(Utf8Lengths(s.size(), bytes.size())).raw(bytes).u8(0);
        } else {
            data.raw(Utf16Length(s.size()));
            for (QChar c : s)
                data.u16(c.unicode());
            data.u16(0);
        }
    }
    // Brings the string data to a multiple of four, so that the styles or the next chunk start
    // aligned: 10 bytes become 12.
    while (data.size() % 4)
        data.u8(0);

    Bytes styles;
    QList<quint32> styleOffsets;
    for (const auto& spans : spec.styles) {
        styleOffsets.append(quint32(styles.size()));
        for (const Span& span : spans)
            styles.u32(span.name).u32(span.first).u32(span.last);
        styles.u32(0xFFFFFFFF);
    }
    // Two more end words after the last style's own terminator close the whole style block.
    if (!spec.styles.isEmpty())
        styles.u32(0xFFFFFFFF).u32(0xFFFFFFFF);

    // The 8 common bytes and the five 4-byte fields below. Both starts count from the beginning of
    // the chunk: two strings without styles put the string data at 28 + 8 = 36.
    const quint32 headerSize = 28;
    const quint32 stringsStart = headerSize + 4 * quint32(offsets.size() + styleOffsets.size());
    const quint32 stylesStart = spec.styles.isEmpty() ? 0 : stringsStart + quint32(data.size());
    Bytes body;
    for (quint32 o : offsets)
        body.u32(o);
    for (quint32 o : styleOffsets)
        body.u32(o);
    body.raw(data).raw(styles).raw(spec.trailing);

    Bytes fields;
    fields.u32(quint32(offsets.size())).u32(quint32(styleOffsets.size()));
    // 0x100 is the flag for UTF-8 strings; without it a reader takes them as UTF-16.
    fields.u32(spec.utf8 ? 0x100 : 0).u32(stringsStart).u32(stylesStart);
    return Chunk(0x0001, fields, body);
}

inline QByteArray StringPool(const QStringList& strings, bool utf8 = true)
{
    PoolSpec spec;
    spec.strings = strings;
    spec.utf8 = utf8;
    return StringPool(spec);
}

// Offsets of a pool chunk's counts, for tests that raise them.
constexpr qsizetype PoolStringCount = 8;
constexpr qsizetype PoolStyleCount = 12;

// A typed value of 8 bytes: its own size, a zero byte, the type and the data.
inline QByteArray Value(quint8 type, quint32 data)
{
    return Bytes().u16(8).u8(0).u8(type).u32(data);
}

// ---- compiled XML ----

constexpr quint32 None = 0xFFFFFFFF;

// The line number and an absent comment belong to the header, making it 16 bytes; ext is the body,
// whose layout depends on the type.
inline QByteArray Node(quint16 type, const QByteArray& ext, quint32 line = 1)
{
    return Chunk(type, Bytes().u32(line).u32(None), ext);
}

inline QByteArray StartNamespace(quint32 prefix, quint32 uri)
{
    return Node(0x0100, Bytes().u32(prefix).u32(uri));
}

inline QByteArray EndNamespace(quint32 prefix, quint32 uri)
{
    return Node(0x0101, Bytes().u32(prefix).u32(uri));
}

// ns, name and raw are pool indexes. raw is the attribute's original text, None when only the
// typed value is kept.
struct Attr {
    quint32 ns;
    quint32 name;
    quint8 type;
    quint32 data;
    quint32 raw = None;
};

inline QByteArray StartElement(quint32 ns, quint32 name, const QList<Attr>& attributes = {})
{
    Bytes ext;
    // The first 20 is where the attributes start, counted from the start of ext: two 4-byte and
    // six 2-byte fields. The second is the size of one attribute: three 4-byte fields and an
    // 8-byte value. The final zeros mean no id, class or style attribute.
    ext.u32(ns).u32(name).u16(20).u16(20).u16(quint16(attributes.size())).u16(0).u16(0).u16(0);
    for (const Attr& a : attributes)
        ext.u32(a.ns).u32(a.name).u32(a.raw).raw(Value(a.type, a.data));
    return Node(0x0102, ext);
}

inline QByteArray EndElement(quint32 ns, quint32 name)
{
    return Node(0x0103, Bytes().u32(ns).u32(name));
}

// The text's pool index is written twice, as the raw text and as a value of string type 0x03.
inline QByteArray Cdata(quint32 text)
{
    return Node(0x0104, Bytes().u32(text).raw(Value(0x03, text)));
}

// The id at position i belongs to the pool string at index i, so attribute names with ids must
// come first in the pool.
inline QByteArray ResourceMap(const QList<quint32>& ids)
{
    Bytes body;
    for (quint32 id : ids)
        body.u32(id);
    return Chunk(0x0180, {}, body);
}

// One XML chunk around the given inner chunks.
inline QByteArray XmlDocumentChunk(const QList<QByteArray>& inner)
{
    QByteArray body;
    for (const QByteArray& c : inner)
        body += c;
    return Chunk(0x0003, {}, body);
}

// ---- resource table ----

// A configuration of the given size (at least 28) with its locale and density.
inline QByteArray Config(quint32 size = 64, const char* language = "\0\0", const char* country = "\0\0", quint16 density = 0)
{
    Bytes b;
    b.u32(size).u16(0).u16(0);
    // Two characters are read from each pointer, so a shorter string must not be passed.
    b.u8(quint8(language[0])).u8(quint8(language[1])).u8(quint8(country[0])).u8(quint8(country[1]));
    b.u8(0).u8(0).u16(density);
    // 16 bytes are written so far, so the default size of 64 adds 48 zeros.
    b.zeros(size - b.size());
    return b;
}

// Exactly one of value and complexCount must be set; Type tests value first and reads complexCount
// without a check otherwise.
struct Entry {
    std::optional<QByteArray> value;      // a simple entry: its Res_value bytes
    std::optional<quint32> complexCount;  // a complex entry with this many pairs
    quint32 key = 0;
};

inline Entry Simple(quint8 type, quint32 data, quint32 key = 0)
{
    return Entry{Value(type, data), std::nullopt, key};
}

inline Entry Complex(quint32 count, quint32 key = 0)
{
    return Entry{std::nullopt, count, key};
}

// A type chunk; an absent entry is nothing in the list.
inline QByteArray Type(quint8 id, const QList<std::optional<Entry>>& entries, const QByteArray& config = Config())
{
    Bytes offsets;
    Bytes data;
    for (const auto& entry : entries) {
        if (!entry) {
            offsets.u32(None);
            continue;
        }
        // Counted from the start of the entry data. An absent entry gets None instead and takes no
        // data, but keeps its place, so later entries keep their ids.
        offsets.u32(quint32(data.size()));
        if (entry->value) {
            data.u16(8).u16(0).u32(entry->key).raw(*entry->value);
        } else {
            // A complex entry has a 16-byte header with flag 1, no parent and the count, then 12
            // bytes per pair: a made-up name id and the integer i.
            data.u16(16).u16(1).u32(entry->key).u32(0).u32(*entry->complexCount);
            for (quint32 i = 0; i < *entry->complexCount; ++i)
                data.u32(0x01010000 + i).raw(Value(0x10, i));
        }
    }
    Bytes fields;
    fields.u8(id).u8(0).u16(0).u32(quint32(entries.size()));
    // Where the entry data starts, from the beginning of the chunk. With a 64-byte configuration
    // and three entries that is 8 + 12 + 64 + 12 = 96.
    fields.u32(quint32(8 + 12 + config.size() + offsets.size())).raw(config);
    return Chunk(0x0201, fields, QByteArray(offsets) + QByteArray(data));
}

// One word of flags per entry, in the order of the entry ids.
inline QByteArray TypeSpec(quint8 id, const QList<quint32>& flags)
{
    Bytes fields;
    fields.u8(id).u8(0).u16(0).u32(quint32(flags.size()));
    Bytes body;
    for (quint32 f : flags)
        body.u32(f);
    return Chunk(0x0202, fields, body);
}

// Type ids count from 1 in typeStrings, so with the default pool 1 is attr and 2 is string. An
// entry's key is an index from 0 in keyStrings.
inline QByteArray PackageChunk(quint32 id, const QString& name, const QList<QByteArray>& chunks,
                               const QByteArray& typeStrings = StringPool({QStringLiteral("attr"), QStringLiteral("string")}),
                               const QByteArray& keyStrings = StringPool({QStringLiteral("key")}))
{
    Bytes fields;
    fields.u32(id);
    QByteArray nameBytes(256, '\0');
    // The name field holds 128 UTF-16 units. At most 127 are filled, so a longer name is cut and
    // the last unit stays zero.
    for (int i = 0; i < name.size() && i < 127; ++i)
        qToLittleEndian(name.at(i).unicode(), nameBytes.data() + 2 * i);
    fields.raw(nameBytes);
    // 288 is the header size: 8 + 4 + 256 + 5 * 4. The type strings start right after it and the
    // key strings after those, so the body must keep that order.
    fields.u32(288).u32(0).u32(quint32(288 + typeStrings.size())).u32(0).u32(0);
    QByteArray body = typeStrings + keyStrings;
    for (const QByteArray& c : chunks)
        body += c;
    return Chunk(0x0200, fields, body);
}

// valuePool comes first, and string values in the entries of every package are indexes into it.
inline QByteArray Table(const QByteArray& valuePool, const QList<QByteArray>& packages)
{
    QByteArray body = valuePool;
    for (const QByteArray& p : packages)
        body += p;
    return Chunk(0x0002, Bytes().u32(quint32(packages.size())), body);
}

} // namespace ApkTest
