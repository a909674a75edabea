/*
 * Decodes binary resource records from a byte buffer by moving a cursor through a bounded window.
 * Buffer, window limits and cursor are kept as absolute offsets, so a nested window shares the
 * same bytes and its error messages still point into the whole buffer. Callers read a chunk header
 * first and pass it to the matching record method, which continues right behind it and copies the
 * header into its result. String pools are the involved case: their offset tables, text and styles
 * are measured against the chunk before they are used.
 */
#include "Ferolin.ApkReader/ResReader.h"

#include "Ferolin.ApkReader/ApkReaderException.h"
#include "Ferolin.ApkReader/Utils/Helper.h"

#include <QIODevice>
#include <QtEndian>

namespace Ferolin::ApkReader {

using namespace Res;

namespace {

const QString PoolBoundary = QStringLiteral("The length of the content exceeds the ResStringPool block boundary.");

} // namespace

// The end comes from m_data, not from the parameter, which has been moved from by then. This
// relies on m_data being declared before m_end in the class.
ResReader::ResReader(QByteArray data)
    : m_data(std::move(data))
    , m_begin(0)
    , m_end(m_data.size())
    , m_pos(0)
{
}

// Both limits are absolute offsets into the buffer and are taken unchecked; Window checks them
// before calling.
ResReader::ResReader(QByteArray data, qint64 begin, qint64 end)
    : m_data(std::move(data))
    , m_begin(begin)
    , m_end(end)
    , m_pos(begin)
{
}

QByteArray ResReader::ReadDevice(QIODevice& device, qint64 maxSize)
{
    QByteArray data;
    char block[64 * 1024];
    for (;;) {
        const qint64 n = device.read(block, sizeof block);
        if (n < 0)
            throw ApkReaderException(QStringLiteral("The resource data cannot be read: %1").arg(device.errorString()));
        if (n == 0)
            break;
        // Tested before the append, so the buffer never grows past maxSize; a device holding
        // exactly maxSize bytes is accepted.
        if (data.size() + n > maxSize)
            throw ApkReaderException(
                QStringLiteral("The resource data is larger than %1 bytes.").arg(maxSize));
        data.append(block, n);
    }
    return data;
}

void ResReader::throwEndOfData(qint64 count) const
{
    throw ApkReaderException(
        QStringLiteral("The data ends before the record at offset %1 is complete (%2 bytes needed, %3 left).")
            .arg(m_pos)
            .arg(count)
            .arg(m_end - m_pos));
}

// Checks a count without moving the cursor, so callers can run it before they reserve memory. Five
// records of 4 bytes pass with exactly 20 bytes left and fail with 19.
void ResReader::RequireRecords(qint64 count, qint64 recordSize, const char* what) const
{
    // count and recordSize come from 32-bit fields, so the product cannot overflow 64 bits.
    if (count < 0 || count * recordSize > m_end - m_pos)
        throw ApkReaderException(QStringLiteral("The %1 at offset %2 claims %3 records; only %4 bytes are left.")
                                     .arg(QLatin1String(what))
                                     .arg(m_pos)
                                     .arg(count)
                                     .arg(m_end - m_pos));
}

void ResReader::Seek(qint64 position)
{
    // The position counts from the start of the window, not of the buffer. Length() itself is
    // allowed and leaves the reader at its end.
    if (position < 0 || position > Length())
        throw ApkReaderException(QStringLiteral("The position %1 lies outside the data (%2 bytes).")
                                     .arg(position)
                                     .arg(Length()));
    m_pos = m_begin + position;
}

void ResReader::Skip(qint64 count)
{
    require(count);
    m_pos += count;
}

ResReader ResReader::Window(qint64 length) const
{
    // Because the length must fit in what is left, a nested window can never reach beyond its
    // parent.
    require(length);
    return ResReader(m_data, m_pos, m_pos + length);
}

QByteArray ResReader::ReadBytes(qint64 count)
{
    require(count);
    // This constructor copies the bytes, so the result stays valid without the reader's buffer,
    // unlike the pointer from ReadRaw.
    QByteArray bytes(reinterpret_cast<const char*>(at()), count);
    m_pos += count;
    return bytes;
}

ResChunk_header ResReader::ReadResChunk_header()
{
    // One bounds check covers all eight bytes; the fields are then picked at offsets 0, 2 and 4.
    const uchar* p = ReadRaw(8);
    ResChunk_header header;
    header.type = static_cast<ResourceType>(qFromLittleEndian<quint16>(p));
    header.headerSize = qFromLittleEndian<quint16>(p + 2);
    header.size = qFromLittleEndian<quint32>(p + 4);
    return header;
}

ResStringPool_header ResReader::ReadResStringPool_header(const ResChunk_header& header)
{
    // Five 32-bit fields follow the chunk header. Asking for all 20 bytes first makes a short
    // record fail as a whole, before the cursor moves.
    require(20);
    ResStringPool_header pool;
    pool.header = header;
    pool.stringCount = ReadUInt32();
    pool.styleCount = ReadUInt32();
    pool.flags = ReadUInt32();
    pool.stringsStart = ReadUInt32();
    pool.stylesStart = ReadUInt32();
    return pool;
}

ResStringPool ResReader::ReadResStringPool(const ResStringPool_header& header, bool whole)
{
    const qint64 size = header.header.size;
    const qint64 stringCount = header.stringCount;
    const qint64 styleCount = header.styleCount;

    // The chunk header and the pool header (28 bytes) are behind us.
    if (size < 28)
        throw ApkReaderException(PoolBoundary);
    // From here on the work is done in a window of this chunk, so no table or text can run into
    // the bytes of the next chunk.
    const qint64 chunkLeft = size - 28;
    require(chunkLeft);
    ResReader chunk = Window(chunkLeft);

    // A second tally, based on the declared headerSize instead of the fixed 28. With size 100,
    // headerSize 28, three strings and no styles it starts at 100 - 28 - 12 = 60; text and style
    // lengths are then taken off, and a negative rest is rejected at the end.
    qint64 remaining = size - header.header.headerSize - 4 * stringCount - 4 * styleCount;
    // Must come before the cursor is moved over the two offset tables, since those moves set m_pos
    // directly and check nothing. The counts are 32-bit values held in 64 bits, so the products
    // cannot overflow.
    if (4 * (stringCount + styleCount) > chunkLeft)
        throw ApkReaderException(PoolBoundary);

    const qint64 stringOffsets = chunk.m_pos;
    chunk.m_pos += 4 * stringCount;
    const qint64 styleOffsets = chunk.m_pos;
    chunk.m_pos += 4 * styleCount;

    // The text runs up to the styles, or to the end of the chunk when there are none. In the
    // example above, stringsStart 40 gives 100 - 40 = 60 bytes. A start beyond that end gives a
    // negative length and fails.
    const qint64 stringDataLength = qint64(styleCount != 0 ? header.stylesStart : header.header.size) - header.stringsStart;
    if (stringDataLength < 0 || stringDataLength > chunk.Remaining())
        throw ApkReaderException(PoolBoundary);
    const qint64 stringData = chunk.m_pos;
    remaining -= stringDataLength;

    ResStringPool pool;
    pool.header = header;
    // The pool gets the whole buffer, so the offsets stored below are absolute ones.
    pool.m_data = m_data;
    pool.m_utf8 = (header.flags & ResStringPool_header::UTF8_FLAG) != 0;
    pool.m_decodeBudget = 2 * stringDataLength + 4096;
    pool.m_offsets = stringOffsets;
    pool.m_count = stringCount;
    pool.m_textStart = stringData;
    pool.m_textLength = stringDataLength;
    // Locates every string up front for a whole pool; otherwise this work is left until a string
    // is requested.
    if (whole) {
        for (qint64 i = 0; i < stringCount; ++i)
            pool.locate(i);
    }
    chunk.m_pos += stringDataLength;

    if (styleCount != 0) {
        // The style data is taken to run from stylesStart to the end of the chunk, and must fit
        // behind the text.
        const qint64 styleDataLength = size - qint64(header.stylesStart);
        if (styleDataLength < 0 || styleDataLength > chunk.Remaining())
            throw ApkReaderException(PoolBoundary);
        ResReader styleData = chunk.Window(styleDataLength);
        remaining -= styleDataLength;

        // In a sound pool the styles do not overlap, so all their spans fit in the style data
        // once; reading more would mean styles that share spans over and over.
        qint64 spanBudget = styleDataLength / 12 + styleCount;
        // The count is already bounded, as its offset table was found to fit in the chunk.
        if (whole)
            pool.styles.reserve(styleCount);
        for (qint64 i = 0; whole && i < styleCount; ++i) {
            const quint32 offset = qFromLittleEndian<quint32>(m_data.constData() + styleOffsets + 4 * i);
            // Offsets are relative to the style data, which is also how Seek counts within the
            // styleData window. An offset equal to the length is refused, since no span could
            // start there.
            if (offset >= quint64(styleDataLength))
                throw ApkReaderException(QStringLiteral("The style %1 of the string pool starts outside its data.").arg(i));
            styleData.Seek(offset);
            QList<ResStringPool_span> spans;
            for (;;) {
                // A span takes 12 bytes, so 120 bytes of style data with 3 styles allow 120 / 12 +
                // 3 = 13 reads in total. The budget is shared by all styles, which bounds the work
                // even if many offsets point at the same spans.
                if (--spanBudget < 0)
                    throw ApkReaderException(QStringLiteral("The styles of the string pool overlap one another."));
                ResStringPool_span span;
                span.name = styleData.ReadResStringPool_ref();
                span.firstChar = styleData.ReadUInt32();
                span.lastChar = styleData.ReadUInt32();
                spans.append(span);
                // The end marker is appended too, so each stored list finishes with it.
                if (span.IsEnd())
                    break;
            }
            pool.styles.append(std::move(spans));
        }
    }

    if (remaining < 0)
        throw ApkReaderException(PoolBoundary);
    // Only now does this reader move, and straight to the end of the chunk, whatever the inner
    // windows consumed. If an exception is thrown earlier, its position is unchanged.
    m_pos += chunkLeft;
    return pool;
}

ResStringPool_ref ResReader::ReadResStringPool_ref()
{
    return ResStringPool_ref::FromRaw(ReadUInt32());
}

ResTable_header ResReader::ReadResTable_header(const ResChunk_header& header)
{
    ResTable_header table;
    table.header = header;
    table.packageCount = ReadUInt32();
    return table;
}

ResTable_package ResReader::ReadResTable_package(const ResChunk_header& header)
{
    // The fixed part is 4 + 256 + 4 * 4 = 276 bytes. The check also covers the name, which is
    // decoded in place through at() with no check of its own.
    require(276);
    ResTable_package package;
    package.header = header;
    package.id = ReadUInt32();
    package.name = Utils::Helper::DecodeUtf16Le(QByteArrayView(reinterpret_cast<const char*>(at()), 256));
    // at() does not advance the cursor, so the name is stepped over by hand.
    m_pos += 256;
    package.typeStrings = ReadUInt32();
    package.lastPublicType = ReadUInt32();
    package.keyStrings = ReadUInt32();
    package.lastPublicKey = ReadUInt32();
    // 284 is the chunk header's 8 bytes plus the 276 above. A 288-byte header adds the optional
    // field; a 300-byte one also has 12 trailing bytes to skip, so that reading ends at the
    // header's end.
    if (header.headerSize > 284)
        package.typeIdOffset = ReadUInt32();
    if (header.headerSize > 288)
        Skip(header.headerSize - 288);
    return package;
}

ResTable_typeSpec ResReader::ReadResTable_typeSpec(const ResChunk_header& header)
{
    ResTable_typeSpec spec;
    spec.header = header;
    spec.id = ReadUInt32();
    spec.entryCount = ReadUInt32();
    return spec;
}

ResTable_type ResReader::ReadResTable_type(const ResChunk_header& header)
{
    ResTable_type type;
    type.header = header;
    type.id = ReadUInt32();
    type.entryCount = ReadUInt32();
    type.entriesStart = ReadUInt32();
    // The configuration fills the rest of the header after 8 bytes of chunk header and three
    // 32-bit fields, so a headerSize of 84 leaves 64.
    type.config = ReadResTable_config(qint64(header.headerSize) - 20);
    return type;
}

ResTable_config ResReader::ReadResTable_config(qint64 size)
{
    ResTable_config config;
    // These first 28 bytes are read whatever the size. The stored config.size is only kept; the
    // size argument decides which later groups follow.
    config.size = ReadUInt32();
    config.mcc = ReadUInt16();
    config.mnc = ReadUInt16();
    config.language[0] = ReadUInt8();
    config.language[1] = ReadUInt8();
    config.country[0] = ReadUInt8();
    config.country[1] = ReadUInt8();
    config.orientation = ReadUInt8();
    config.touchscreen = ReadUInt8();
    config.density = ReadUInt16();
    config.keyboard = ReadUInt8();
    config.navigation = ReadUInt8();
    config.inputFlags = ReadUInt8();
    config.inputPad0 = ReadUInt8();
    config.screenWidth = ReadUInt16();
    config.screenHeight = ReadUInt16();
    config.sdkVersion = ReadUInt16();
    config.minorVersion = ReadUInt16();
    // Each threshold is the number of bytes read so far, so the groups must stay in this order. A
    // size of 36 stops before the locale fields, while 64 reads all 52 known bytes and skips 12.
    if (size > 28) {
        config.screenLayout = ReadUInt8();
        config.uiMode = ReadUInt8();
        config.smallestScreenWidthDp = ReadUInt16();
    }
    if (size > 32) {
        config.screenWidthDp = ReadUInt16();
        config.screenHeightDp = ReadUInt16();
    }
    if (size > 36) {
        for (auto& c : config.localeScript)
            c = ReadUInt8();
        for (auto& c : config.localeVariant)
            c = ReadUInt8();
    }
    if (size > 48) {
        config.screenLayout2 = ReadUInt8();
        config.colorMode = ReadUInt8();
        config.screenConfigPad2 = ReadUInt16();
    }
    if (size > 52)
        Skip(size - 52);
    return config;
}

ResResourceMap ResReader::ReadResResourceMap(const ResChunk_header& header)
{
    ResResourceMap map;
    map.header = header;
    // Rounds up: a size of 18 gives (18 - 8 + 3) / 4 = 3 entries. A size of 8 or less gives none
    // and leaves the map empty.
    const qint64 count = (qint64(header.size) - 8 + 3) / 4; // while 8 + 4 * read < size
    if (count > 0) {
        RequireRecords(count, 4, "resource map");
        map.resourceIds.reserve(count);
        for (qint64 i = 0; i < count; ++i)
            map.resourceIds.append(ReadUInt32());
    }
    return map;
}

ResXMLTree_node ResReader::ReadResXMLTree_node(const ResChunk_header& header)
{
    ResXMLTree_node node;
    node.header = header;
    node.lineNumber = ReadUInt32();
    node.comment = ReadResStringPool_ref();
    return node;
}

ResXMLTree_namespaceExt ResReader::ReadResXMLTree_namespaceExt()
{
    ResXMLTree_namespaceExt ext;
    ext.prefix = ReadResStringPool_ref();
    ext.uri = ReadResStringPool_ref();
    return ext;
}

ResXMLTree_endElementExt ResReader::ReadResXMLTree_endElementExt()
{
    ResXMLTree_endElementExt ext;
    ext.ns = ReadResStringPool_ref();
    ext.name = ReadResStringPool_ref();
    return ext;
}

ResXMLTree_attrExt ResReader::ReadResXMLTree_attrExt()
{
    // Two 4-byte references and six 16-bit fields make up the 20 bytes.
    require(20);
    ResXMLTree_attrExt ext;
    ext.ns = ReadResStringPool_ref();
    ext.name = ReadResStringPool_ref();
    ext.attributeStart = ReadUInt16();
    ext.attributeSize = ReadUInt16();
    ext.attributeCount = ReadUInt16();
    ext.idIndex = ReadUInt16();
    ext.classIndex = ReadUInt16();
    ext.styleIndex = ReadUInt16();
    return ext;
}

ResXMLTree_attribute ResReader::ReadResXMLTree_attribute()
{
    // Three references of 4 bytes plus an 8-byte Res_value; ResXmlParser relies on this same size
    // when it checks the attribute count.
    require(20);
    ResXMLTree_attribute attribute;
    attribute.ns = ReadResStringPool_ref();
    attribute.name = ReadResStringPool_ref();
    attribute.rawValue = ReadResStringPool_ref();
    attribute.typedValue = ReadRes_value();
    return attribute;
}

ResXMLTree_cdataExt ResReader::ReadResXMLTree_cdataExt()
{
    // One 4-byte reference and an 8-byte Res_value.
    require(12);
    ResXMLTree_cdataExt ext;
    ext.data = ReadResStringPool_ref();
    ext.typedData = ReadRes_value();
    return ext;
}

} // namespace Ferolin::ApkReader
