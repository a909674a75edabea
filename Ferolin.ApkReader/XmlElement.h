#pragma once

#include "Ferolin.ApkReader/XmlAttribute.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Ferolin::ApkReader {

struct XmlDocumentData;

// A view of one element of an XmlDocument; it keeps the document's data alive.
class XmlElement {
public:
    QString Prefix() const;
    QString LocalName() const;
    QString NamespaceURI() const;
    // The qualified name: "prefix:local" or the local name alone.
    QString Name() const;
    // In document order.
    const QList<XmlAttribute>& Attributes() const;
    // The value of the last attribute with this local name, whatever its namespace.
    std::optional<QString> Attribute(const QString& localName) const;
    // In document order.
    QList<XmlElement> ChildElements() const;
    std::optional<XmlElement> ParentElement() const;

private:
    friend class XmlDocument;
    XmlElement(std::shared_ptr<const XmlDocumentData> data, qsizetype index);

    std::shared_ptr<const XmlDocumentData> m_data;
    qsizetype m_index = 0;
};

} // namespace Ferolin::ApkReader
