#pragma once

#include "Ferolin.ApkReader/ResReader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

class QIODevice;

namespace Ferolin::ApkReader {

// Pull parser over one compiled XML document (the chunks of a binary "AndroidManifest.xml").
// Every chunk is checked against the chunk that holds it, so a truncated or hostile document
// fails with ApkReaderException instead of being read past its end.
class ResXmlParser {
public:
    enum class XmlParserEventCode : qint32 {
        NotStarted = 0,
        BadDocument = 1,
        StartDocument = 2,
        EndDocument = 3,
        Closed = 4,
        StartNamespace = 0x100,
        EndNamespace = 0x101,
        StartTag = 0x102,
        EndTag = 0x103,
        Text = 0x104,
    };

    // One attribute of the current start element.
    struct AttributeInfo {
        const ResXmlParser* Parser = nullptr;
        Res::Res_value TypedValue;
        std::optional<quint32> NamespaceId;
        std::optional<quint32> NameId;
        std::optional<quint32> RawValueId;
    };

    explicit ResXmlParser(QByteArray document);
    // Reads the device from its current position to its end.
    explicit ResXmlParser(QIODevice& stream);

    // Advances to the next event; after the last chunk, and from then on, EndDocument.
    XmlParserEventCode Next();
    XmlParserEventCode EventCode() const { return m_eventCode; }

    std::optional<quint32> NamespacePrefixId() const;
    std::optional<quint32> NamespaceUriId() const;
    std::optional<quint32> ElementNamespaceId() const;
    std::optional<quint32> ElementNameId() const;
    // The line number of the current element, namespace or text chunk.
    std::optional<quint32> LineNumber() const;

    qsizetype AttributeCount() const { return m_attributes.size(); }
    // Nothing for nothing or when the current event has no attributes; fails beyond the count.
    std::optional<AttributeInfo> GetAttribute(std::optional<quint32> index) const;

    // The public attribute name when the resource map names one for the index, else the pool's text.
    QString GetString(std::optional<quint32> index) const;

    const Res::ResStringPool& StringPool() const { return m_stringPool; }
    const std::optional<Res::ResResourceMap>& ResourceMap() const { return m_resourceMap; }

private:
    using Extension = std::variant<std::monostate, Res::ResXMLTree_namespaceExt, Res::ResXMLTree_attrExt,
                                   Res::ResXMLTree_endElementExt, Res::ResXMLTree_cdataExt>;

    XmlParserEventCode produce(XmlParserEventCode code);

    ResReader m_document;
    std::optional<ResReader> m_enter; // the XML chunk whose inner chunks come next
    XmlParserEventCode m_eventCode = XmlParserEventCode::NotStarted;
    std::optional<Res::ResXMLTree_node> m_node;
    Extension m_extension;
    QList<Res::ResXMLTree_attribute> m_attributes;
    Res::ResStringPool m_stringPool;
    std::optional<Res::ResResourceMap> m_resourceMap;
};

} // namespace Ferolin::ApkReader
