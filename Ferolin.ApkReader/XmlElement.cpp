/*
 * Reads one node of the shared storage by its index. The getters look the node up anew at each
 * call, so a view stays usable while the document grows and shows attributes and children added
 * later. ParentElement and ChildElements make new views on the same storage.
 */
#include "Ferolin.ApkReader/XmlElement.h"

#include "Ferolin.ApkReader/XmlDocumentData.h"

namespace Ferolin::ApkReader {

XmlElement::XmlElement(std::shared_ptr<const XmlDocumentData> data, qsizetype index)
    : m_data(std::move(data))
    , m_index(index)
{
}

QString XmlElement::Prefix() const
{
    return m_data->nodes[m_index].prefix;
}

QString XmlElement::LocalName() const
{
    return m_data->nodes[m_index].localName;
}

QString XmlElement::NamespaceURI() const
{
    return m_data->nodes[m_index].namespaceUri;
}

QString XmlElement::Name() const
{
    const auto& node = m_data->nodes[m_index];
    return node.prefix.isEmpty() ? node.localName : node.prefix + QLatin1Char(':') + node.localName;
}

// The reference points into the node list, so appending another element may leave it dangling;
// copy the list to keep it.
const QList<XmlAttribute>& XmlElement::Attributes() const
{
    return m_data->nodes[m_index].attributes;
}

std::optional<QString> XmlElement::Attribute(const QString& localName) const
{
    std::optional<QString> value;
    // Does not stop at a match, so that a later one replaces it.
    for (const XmlAttribute& attribute : Attributes()) {
        if (attribute.LocalName == localName)
            value = attribute.Value;
    }
    return value;
}

QList<XmlElement> XmlElement::ChildElements() const
{
    QList<XmlElement> children;
    const auto& indexes = m_data->nodes[m_index].children;
    children.reserve(qsizetype(indexes.size()));
    for (qsizetype child : indexes)
        children.append(XmlElement(m_data, child));
    return children;
}

std::optional<XmlElement> XmlElement::ParentElement() const
{
    const qsizetype parent = m_data->nodes[m_index].parent;
    // The root holds -1 as its parent.
    if (parent < 0)
        return std::nullopt;
    return XmlElement(m_data, parent);
}

} // namespace Ferolin::ApkReader
