/*
 * Parses a resource table held in one byte buffer by walking its nested chunks. The public entry
 * points all end in readTable, which reads the global string pool and then calls readPackage for
 * each package; that reads two more pools and passes the remaining chunks to readType or
 * readTypeSpec. A null wanted pointer asks for a full read, while a non-null one, even to an empty
 * list, makes the read selective. The functions share one forward-moving reader, so their calls
 * must follow the order of the data.
 */
#include "Ferolin.ApkReader/ArscReader.h"

#include "Ferolin.ApkReader/ApkReaderException.h"
#include "Ferolin.ApkReader/ResReader.h"

#include <QtEndian>

#include <algorithm>
#include <optional>
#include <vector>

namespace Ferolin::ApkReader {

using namespace Arsc;
using namespace Res;

namespace {

[[noreturn]] void throwUnexpectedChunk(const ResChunk_header& header, ResourceType expected, qint64 offset)
{
    throw ApkReaderException(QStringLiteral("Expected a %1 chunk at offset %2, found %3.")
                                 .arg(ResourceTypeName(expected))
                                 .arg(offset)
                                 .arg(ResourceTypeName(header.type)));
}

// The body of the chunk whose header was just read, checked against what holds it.
ResReader chunkBody(ResReader& reader, const ResChunk_header& header, qint64 limit)
{
    // The 8 bytes of the chunk header are already consumed, so the chunk began 8 bytes back.
    const qint64 start = reader.Offset() - 8;
    // Signed 64-bit arithmetic keeps a size below 8 from wrapping around: a size of 6 gives -2 and
    // fails the next test.
    const qint64 bodyLength = qint64(header.size) - 8;
    if (bodyLength < 0)
        throw ApkReaderException(QStringLiteral("The %1 chunk at offset %2 has the size %3, less than its header.")
                                     .arg(ResourceTypeName(header.type))
                                     .arg(start)
                                     .arg(header.size));
    // limit is a position in reader, so the difference is what the package still holds.
    if (bodyLength > limit - reader.Position())
        throw ApkReaderException(QStringLiteral("The %1 chunk at offset %2 (%3 bytes) extends past the end of its package.")
                                     .arg(ResourceTypeName(header.type))
                                     .arg(start)
                                     .arg(header.size));
    // The window is a reader of its own; readPackage moves the outer reader past the body
    // afterwards.
    return reader.Window(bodyLength);
}

ResStringPool readPool(ResReader& reader, bool whole)
{
    const qint64 offset = reader.Offset();
    const ResChunk_header header = reader.ReadResChunk_header();
    if (header.type != ResourceType::RES_STRING_POOL_TYPE)
        throwUnexpectedChunk(header, ResourceType::RES_STRING_POOL_TYPE, offset);
    return reader.ReadResStringPool(reader.ReadResStringPool_header(header), whole);
}

// The entry indexes of one type chunk that a selective read keeps, in increasing order, or
// nothing when every entry has to be read. wanted holds identifiers in increasing order.
std::optional<std::vector<quint32>> wantedIndexes(const std::vector<quint32>* wanted, quint32 base, quint32 count)
{
    // Beyond 65,536 entries the index runs into the type's bits of the identifier, so which
    // index yields a wanted identifier is no longer plain; such a chunk is read whole.
    if (!wanted || count > 0x10000)
        return std::nullopt;
    // With base 0x7F010000, count 4 and wanted 0x7F010002, 0x7F010005, 0x7F020001, the search
    // starts at the first, keeps index 2, drops 5 as beyond the count, and stops at the third
    // because its upper 16 bits differ.
    std::vector<quint32> indexes;
    for (auto it = std::lower_bound(wanted->begin(), wanted->end(), base);
         it != wanted->end() && (*it & 0xFFFF0000u) == base; ++it) {
        if ((*it & 0xFFFFu) < count)
            indexes.push_back(*it & 0xFFFFu);
    }
    return indexes;
}

void readType(ResReader& body, const ResChunk_header& header, ArscPackage& package, const std::vector<quint32>* wanted)
{
    const ResTable_type type = body.ReadResTable_type(header);
    // The count comes from the data, so it is checked against the body before it sizes the offset
    // array and bounds the loop.
    body.RequireRecords(type.entryCount, 4, "type chunk");
    // Package 0x7F and type 1 give 0x7F010000; the entry index fills the low 16 bits.
    const quint32 base = (package.Id << 24) | (type.id << 16);
    const quint32 count = type.entryCount;
    const auto indexes = wantedIndexes(wanted, base, count);
    // The entries lie one after the other, so a selective read still reads every entry up
    // to the last one it keeps, and none after it.
    const quint32 end = indexes ? (indexes->empty() ? 0 : indexes->back() + 1) : count;
    // Nothing to keep, or a chunk without entries: its configuration is still recorded, so a
    // selective read lists the same tables as a full one.
    if (end == 0) {
        package.Tables.append(ArscTable{type.config, ArscEntries()});
        return;
    }
    // All count offsets are consumed even when end is smaller, because the entries begin after the
    // whole array. The loop uses the offsets only to tell present entries from absent ones, and
    // takes the entries themselves in sequence.
    const uchar* offsets = body.ReadRaw(4 * qint64(count));

    std::vector<ArscEntries::Item> items;
    // The bytes left in the body cap the reservation, so a large count over little data does not
    // claim memory for entries that cannot be there.
    items.reserve(indexes ? indexes->size() : std::min<qint64>(count, body.Remaining() / 16));
    std::size_t next = 0; // into indexes
    for (quint32 index = 0; index < end; ++index) {
        // Most types are sparse in most configurations: skip absent entries eight bytes at a time.
        while (index + 1 < end && qFromUnaligned<quint64>(offsets + 4 * qsizetype(index)) == ~quint64(0))
            index += 2;
        // The skip above can land exactly on end: from index 4 with end 8 and four absent entries
        // it goes to 6 and then 8, where no offset may be tested any more.
        if (index >= end)
            break;
        // An absent entry has no bytes among the entries, so nothing may be read for it.
        if (qFromLittleEndian<quint32>(offsets + 4 * qsizetype(index)) == ResTable_type::NO_ENTRY)
            continue;
        const ResTable_entry entry = body.ReadResTable_entry();
        // Complex entries are stepped over and never become items, even when wanted. Their pairs
        // must still be consumed, or the next entry would be read from the wrong place.
        if (entry.IsComplex()) {
            body.ReadUInt32(); // parent
            const quint32 pairs = body.ReadUInt32();
            body.RequireRecords(pairs, 12, "complex entry");
            body.Skip(qint64(pairs) * 12);
            continue;
        }
        const Res_value value = body.ReadRes_value();
        // Both lists increase, so one forward pass matches them. With indexes 2 and 7, entry 2 is
        // kept and entry 3 moves next on to 7; a wanted index that is absent from the chunk is
        // passed over the same way.
        if (indexes) {
            while (next < indexes->size() && (*indexes)[next] < index)
                ++next;
            if (next == indexes->size() || (*indexes)[next] != index)
                continue;
        } else if (wanted && !std::binary_search(wanted->begin(), wanted->end(), base | index)) {
            continue;
        }
        items.emplace_back(base | index, value);
    }
    package.Tables.append(ArscTable{type.config, ArscEntries(std::move(items))});
}

void readTypeSpec(ResReader& body, const ResChunk_header& header, ArscPackage& package)
{
    const ResTable_typeSpec spec = body.ReadResTable_typeSpec(header);
    // Checked before the vector is allocated, so its size is bounded by the bytes present.
    body.RequireRecords(spec.entryCount, 4, "type spec");
    std::vector<quint32> flags(spec.entryCount);
    for (auto& flag : flags)
        flag = body.ReadUInt32();
    package.TypeSpecFlags = std::move(flags);
}

void readPackage(ResReader& reader, ArscPackage& package, const std::vector<quint32>* wanted)
{
    const qint64 offset = reader.Offset();
    const ResChunk_header header = reader.ReadResChunk_header();
    if (header.type != ResourceType::RES_TABLE_PACKAGE_TYPE)
        throwUnexpectedChunk(header, ResourceType::RES_TABLE_PACKAGE_TYPE, offset);
    if (header.size < 8 || qint64(header.size) - 8 > reader.Remaining())
        throw ApkReaderException(QStringLiteral("The package chunk at offset %1 (%2 bytes) extends past the end of the table.")
                                     .arg(offset)
                                     .arg(header.size));
    // The position is already 8 bytes into the package, hence the subtraction. This end bounds the
    // chunks in the loop below.
    const qint64 packageEnd = reader.Position() + qint64(header.size) - 8;

    // The identifier has to be stored before the chunk loop, since readType builds entry
    // identifiers from it.
    const ResTable_package packageHeader = reader.ReadResTable_package(header);
    package.Id = packageHeader.id;
    package.Name = packageHeader.name;
    while (package.Name.endsWith(QChar(0)))
        package.Name.chop(1);
    package.TypeStrings = readPool(reader, !wanted);
    package.KeyStrings = readPool(reader, !wanted);
    // The pools are read from the outer reader, not from a window, so only this test notices that
    // they ran past the package.
    if (reader.Position() > packageEnd)
        throw ApkReaderException(
            QStringLiteral("The header and string pools of the package at offset %1 extend past its end.").arg(offset));

    // A package without types is valid, so the end is tested before every chunk.
    while (reader.Position() < packageEnd) {
        const ResChunk_header chunk = reader.ReadResChunk_header();
        ResReader body = chunkBody(reader, chunk, packageEnd);
        switch (chunk.type) {
        case ResourceType::RES_TABLE_TYPE_TYPE:
            readType(body, chunk, package, wanted);
            break;
        case ResourceType::RES_TABLE_TYPE_SPEC_TYPE:
            readTypeSpec(body, chunk, package);
            break;
        default:
            // Any other chunk type fails the whole read; it is not skipped.
            throw ApkReaderException(QStringLiteral("Unknow Data Type : ") + ResourceTypeName(chunk.type));
        }
        // Moves past the whole body however much of it was consumed, which is what lets readType
        // stop at the last wanted entry.
        reader.Skip(body.Length());
    }
}

} // namespace

ArscFile ArscReader::Read(const QByteArray& data)
{
    return readTable(data, nullptr);
}

ArscFile ArscReader::ReadSelected(const QByteArray& data, const QSet<quint32>& ids)
{
    // A QSet has no order, but the searches in wantedIndexes and readType need increasing
    // identifiers.
    std::vector<quint32> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return readTable(data, &sorted);
}

ArscFile ArscReader::readTable(const QByteArray& data, const std::vector<quint32>* wanted)
{
    ResReader reader(data);
    const ResChunk_header header = reader.ReadResChunk_header();
    if (header.type != ResourceType::RES_TABLE_TYPE)
        throw ApkReaderException(QStringLiteral("No RES_TABLE_TYPE found!"));
    // The table must fill the buffer exactly; bytes after it are an error too.
    if (header.size != reader.Length())
        throw ApkReaderException(QStringLiteral("The buffer size not matches to the resource table size."));

    ArscFile file;
    file.TableSize = header.size;
    const ResTable_header table = reader.ReadResTable_header(header);
    {
        const ResChunk_header poolHeader = reader.ReadResChunk_header();
        file.GlobalStringPool = reader.ReadResStringPool(reader.ReadResStringPool_header(poolHeader), !wanted);
    }
    for (quint32 i = 0; i < table.packageCount; ++i) {
        // The package is appended first and filled in place; if readPackage throws, the whole file
        // model is discarded with it.
        file.Packages.append(ArscPackage{});
        readPackage(reader, file.Packages.last(), wanted);
    }
    return file;
}

ArscFile ArscReader::Read(QIODevice& stream)
{
    return Read(ResReader::ReadDevice(stream));
}

} // namespace Ferolin::ApkReader
