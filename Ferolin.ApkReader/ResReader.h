#pragma once

#include "Ferolin.ApkReader/Res/ResChunk_header.h"
#include "Ferolin.ApkReader/Res/ResResourceMap.h"
#include "Ferolin.ApkReader/Res/ResStringPool.h"
#include "Ferolin.ApkReader/Res/ResStringPool_header.h"
#include "Ferolin.ApkReader/Res/ResStringPool_ref.h"
#include "Ferolin.ApkReader/Res/ResTable_config.h"
#include "Ferolin.ApkReader/Res/ResTable_entry.h"
#include "Ferolin.ApkReader/Res/ResTable_header.h"
#include "Ferolin.ApkReader/Res/ResTable_package.h"
#include "Ferolin.ApkReader/Res/ResTable_type.h"
#include "Ferolin.ApkReader/Res/ResTable_typeSpec.h"
#include "Ferolin.ApkReader/Res/ResXMLTree_attrExt.h"
#include "Ferolin.ApkReader/Res/ResXMLTree_attribute.h"
#include "Ferolin.ApkReader/Res/ResXMLTree_cdataExt.h"
#include "Ferolin.ApkReader/Res/ResXMLTree_endElementExt.h"
#include "Ferolin.ApkReader/Res/ResXMLTree_namespaceExt.h"
#include "Ferolin.ApkReader/Res/ResXMLTree_node.h"
#include "Ferolin.ApkReader/Res/Res_value.h"

#include <QByteArray>
#include <QtEndian>

class QIODevice;

namespace Ferolin::ApkReader {

// Little-endian reader of binary resource records over a window of bytes in memory. Every
// read is checked against the window: data that ends early fails with ApkReaderException,
// and counts taken from the data are checked against what is left before anything is
// allocated for them. The record operations read at the current position and never seek.
class ResReader {
public:
    static constexpr qint64 DefaultMaxSize = 256ll * 1024 * 1024;

    ResReader() = default;
    explicit ResReader(QByteArray data);
    // The device's bytes from its current position to its end; fails beyond maxSize bytes.
    static QByteArray ReadDevice(QIODevice& device, qint64 maxSize = DefaultMaxSize);

    qint64 Position() const { return m_pos - m_begin; }
    qint64 Length() const { return m_end - m_begin; }
    qint64 Remaining() const { return m_end - m_pos; }
    bool AtEnd() const { return m_pos >= m_end; }
    // Offset of the current position in the whole buffer, for messages.
    qint64 Offset() const { return m_pos; }

    void Seek(qint64 position);
    void Skip(qint64 count);
    // A reader over the next length bytes; this reader does not move.
    ResReader Window(qint64 length) const;

    quint8 ReadUInt8()
    {
        require(1);
        const quint8 value = *at();
        m_pos += 1;
        return value;
    }
    quint16 ReadUInt16()
    {
        require(2);
        const quint16 value = qFromLittleEndian<quint16>(at());
        m_pos += 2;
        return value;
    }
    quint32 ReadUInt32()
    {
        require(4);
        const quint32 value = qFromLittleEndian<quint32>(at());
        m_pos += 4;
        return value;
    }
    QByteArray ReadBytes(qint64 count);
    // The next count bytes in place (valid while the data lives); moves past them.
    const uchar* ReadRaw(qint64 count)
    {
        require(count);
        const uchar* bytes = at();
        m_pos += count;
        return bytes;
    }

    Res::ResChunk_header ReadResChunk_header();
    Res::ResStringPool_header ReadResStringPool_header(const Res::ResChunk_header& header);
    // The rest of a string-pool chunk, read right after its pool header; ends at the chunk's end.
    // Not whole: the layout is checked, but each string only when it is asked for, and the
    // styles are passed over.
    Res::ResStringPool ReadResStringPool(const Res::ResStringPool_header& header, bool whole = true);
    Res::ResStringPool_ref ReadResStringPool_ref();
    Res::Res_value ReadRes_value()
    {
        const uchar* p = ReadRaw(8);
        Res::Res_value value;
        value.size = qFromLittleEndian<quint16>(p);
        value.res0 = p[2];
        value.dataType = static_cast<Res::ValueType>(p[3]);
        value.data = qFromLittleEndian<quint32>(p + 4);
        return value;
    }
    Res::ResTable_header ReadResTable_header(const Res::ResChunk_header& header);
    // The rest of a package header, read right after its chunk header; ends at the header's end.
    Res::ResTable_package ReadResTable_package(const Res::ResChunk_header& header);
    Res::ResTable_typeSpec ReadResTable_typeSpec(const Res::ResChunk_header& header);
    Res::ResTable_type ReadResTable_type(const Res::ResChunk_header& header);
    Res::ResTable_config ReadResTable_config(qint64 size);
    Res::ResTable_entry ReadResTable_entry()
    {
        const uchar* p = ReadRaw(8);
        Res::ResTable_entry entry;
        entry.size = qFromLittleEndian<quint16>(p);
        entry.flags = qFromLittleEndian<quint16>(p + 2);
        entry.key = Res::ResStringPool_ref::FromRaw(qFromLittleEndian<quint32>(p + 4));
        return entry;
    }
    Res::ResResourceMap ReadResResourceMap(const Res::ResChunk_header& header);
    Res::ResXMLTree_node ReadResXMLTree_node(const Res::ResChunk_header& header);
    Res::ResXMLTree_namespaceExt ReadResXMLTree_namespaceExt();
    Res::ResXMLTree_endElementExt ReadResXMLTree_endElementExt();
    Res::ResXMLTree_attrExt ReadResXMLTree_attrExt();
    Res::ResXMLTree_attribute ReadResXMLTree_attribute();
    Res::ResXMLTree_cdataExt ReadResXMLTree_cdataExt();

    // Fails unless count records of recordSize bytes fit in what is left; what names them.
    void RequireRecords(qint64 count, qint64 recordSize, const char* what) const;

private:
    ResReader(QByteArray data, qint64 begin, qint64 end);
    const uchar* at() const { return reinterpret_cast<const uchar*>(m_data.constData()) + m_pos; }
    void require(qint64 count) const
    {
        if (count < 0 || count > m_end - m_pos) [[unlikely]]
            throwEndOfData(count);
    }
    [[noreturn]] void throwEndOfData(qint64 count) const;

    QByteArray m_data;
    qint64 m_begin = 0;
    qint64 m_end = 0;
    qint64 m_pos = 0;
};

} // namespace Ferolin::ApkReader
