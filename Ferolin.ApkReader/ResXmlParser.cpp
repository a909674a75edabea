/*
 * Turns a compiled XML document into a stream of events, one for each call of Next. String pool
 * and resource map chunks are absorbed on the way and kept for later lookups, while node chunks
 * replace the current node, extension and attributes. The accessors read that current state, so
 * their answers hold only until the next call. Names are handed out as indexes, which GetString
 * resolves through the resource map first and the string pool second.
 */
#include "Ferolin.ApkReader/ResXmlParser.h"

#include "Ferolin.ApkReader/ApkReaderException.h"
#include "Ferolin.ApkReader/PublicValuesReader.h"

namespace Ferolin::ApkReader {

using namespace Res;
using Event = ResXmlParser::XmlParserEventCode;

ResXmlParser::ResXmlParser(QByteArray document)
    : m_document(std::move(document))
{
}

ResXmlParser::ResXmlParser(QIODevice& stream)
    : m_document(ResReader::ReadDevice(stream))
{
}

Event ResXmlParser::produce(Event code)
{
    m_eventCode = code;
    return code;
}

Event ResXmlParser::Next()
{
    // The end is final: further calls return it again without touching the data.
    if (m_eventCode == Event::EndDocument)
        return m_eventCode;
    // The step into the XML chunk is put off until the call after StartDocument. The reader is
    // then replaced by the chunk's window, so nothing behind that chunk is visited.
    if (m_enter) {
        m_document = *m_enter;
        m_enter.reset();
    }
    // Cleared before reading, so no accessor can report the previous node after StartDocument or
    // EndDocument.
    m_node.reset();
    m_extension = std::monostate{};
    m_attributes.clear();

    for (;;) {
        // Fewer than the 8 bytes of a chunk header end the document, as its end does.
        if (m_document.Remaining() < 8)
            return produce(Event::EndDocument);
        // Taken before the header is read, so that messages give the start of the chunk.
        const qint64 offset = m_document.Offset();
        const ResChunk_header header = m_document.ReadResChunk_header();
        const qint64 bodyLength = qint64(header.size) - 8;
        if (bodyLength < 0)
            throw ApkReaderException(QStringLiteral("The %1 chunk at offset %2 has the size %3, less than its header.")
                                         .arg(ResourceTypeName(header.type))
                                         .arg(offset)
                                         .arg(header.size));
        // Checked here so that the message can name the chunk; Window would otherwise fail with a
        // general one.
        if (bodyLength > m_document.Remaining())
            throw ApkReaderException(QStringLiteral("The %1 chunk at offset %2 (%3 bytes) extends past the end of its data.")
                                         .arg(ResourceTypeName(header.type))
                                         .arg(offset)
                                         .arg(header.size));
        ResReader chunk = m_document.Window(bodyLength);
        // Moving on before the body is parsed means that leftover bytes in a chunk do not disturb
        // the next one.
        m_document.Skip(bodyLength); // the next step starts after this chunk

        switch (header.type) {
        case ResourceType::RES_STRING_POOL_TYPE:
            // The inner call runs first and consumes the 20-byte pool header, leaving the window
            // where ReadResStringPool expects to start.
            m_stringPool = chunk.ReadResStringPool(chunk.ReadResStringPool_header(header));
            continue;
        case ResourceType::RES_XML_RESOURCE_MAP_TYPE:
            m_resourceMap = chunk.ReadResResourceMap(header);
            continue;
        case ResourceType::RES_XML_TYPE:
            m_enter = chunk;
            return produce(Event::StartDocument);
        case ResourceType::RES_XML_START_NAMESPACE_TYPE:
        case ResourceType::RES_XML_END_NAMESPACE_TYPE:
            m_node = chunk.ReadResXMLTree_node(header);
            m_extension = chunk.ReadResXMLTree_namespaceExt();
            return produce(header.type == ResourceType::RES_XML_START_NAMESPACE_TYPE ? Event::StartNamespace
                                                                                     : Event::EndNamespace);
        case ResourceType::RES_XML_START_ELEMENT_TYPE: {
            m_node = chunk.ReadResXMLTree_node(header);
            const ResXMLTree_attrExt ext = chunk.ReadResXMLTree_attrExt();
            // The count comes from the data, so it is checked against the chunk before memory is
            // reserved; 3 attributes need 60 bytes.
            chunk.RequireRecords(ext.attributeCount, 20, "start element");
            m_attributes.reserve(ext.attributeCount);
            for (quint16 i = 0; i < ext.attributeCount; ++i)
                m_attributes.append(chunk.ReadResXMLTree_attribute());
            m_extension = ext;
            return produce(Event::StartTag);
        }
        case ResourceType::RES_XML_END_ELEMENT_TYPE:
            m_node = chunk.ReadResXMLTree_node(header);
            m_extension = chunk.ReadResXMLTree_endElementExt();
            return produce(Event::EndTag);
        case ResourceType::RES_XML_CDATA_TYPE:
            m_node = chunk.ReadResXMLTree_node(header);
            m_extension = chunk.ReadResXMLTree_cdataExt();
            return produce(Event::Text);
        default:
            // Unknown chunk types are passed over, as their bodies have already been skipped.
            continue;
        }
    }
}

std::optional<quint32> ResXmlParser::NamespacePrefixId() const
{
    // The extension held depends on the last event, so outside namespace events there is no value.
    if (const auto* ext = std::get_if<ResXMLTree_namespaceExt>(&m_extension))
        return ext->prefix.index;
    return std::nullopt;
}

std::optional<quint32> ResXmlParser::NamespaceUriId() const
{
    if (const auto* ext = std::get_if<ResXMLTree_namespaceExt>(&m_extension))
        return ext->uri.index;
    return std::nullopt;
}

std::optional<quint32> ResXmlParser::ElementNamespaceId() const
{
    if (const auto* ext = std::get_if<ResXMLTree_attrExt>(&m_extension))
        return ext->ns.index;
    // Start and end tags store their names in different records, so both are tried.
    if (const auto* ext = std::get_if<ResXMLTree_endElementExt>(&m_extension))
        return ext->ns.index;
    return std::nullopt;
}

std::optional<quint32> ResXmlParser::ElementNameId() const
{
    if (const auto* ext = std::get_if<ResXMLTree_attrExt>(&m_extension))
        return ext->name.index;
    if (const auto* ext = std::get_if<ResXMLTree_endElementExt>(&m_extension))
        return ext->name.index;
    return std::nullopt;
}

std::optional<quint32> ResXmlParser::LineNumber() const
{
    if (m_node)
        return m_node->lineNumber;
    return std::nullopt;
}

std::optional<ResXmlParser::AttributeInfo> ResXmlParser::GetAttribute(std::optional<quint32> index) const
{
    // Without an index, or away from a start tag, the result is empty; an index past the last
    // attribute is an error instead.
    if (!index || !std::holds_alternative<ResXMLTree_attrExt>(m_extension))
        return std::nullopt;
    if (*index >= quint32(m_attributes.size()))
        throw ApkReaderException(QStringLiteral("The attribute index %1 is out of range: the element has %2 attributes.")
                                     .arg(*index)
                                     .arg(m_attributes.size()));
    const ResXMLTree_attribute& attribute = m_attributes.at(*index);
    // The result carries a pointer to this parser, so the parser must outlive any use of it.
    return AttributeInfo{this, attribute.typedValue, attribute.ns.index, attribute.name.index, attribute.rawValue.index};
}

QString ResXmlParser::GetString(std::optional<quint32> index) const
{
    if (!index)
        return QString();
    // The map runs parallel to the start of the string pool. With five ids, index 3 first tries
    // the public name of its id, while index 7 goes straight to the pool, as does an id with no
    // public name.
    if (m_resourceMap && *index < quint32(m_resourceMap->resourceIds.size())) {
        if (auto name = PublicValuesReader::Find(m_resourceMap->resourceIds.at(*index)))
            return *std::move(name);
    }
    return m_stringPool.GetString(index);
}

} // namespace Ferolin::ApkReader
