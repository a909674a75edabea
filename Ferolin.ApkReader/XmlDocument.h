#pragma once

#include "Ferolin.ApkReader/XmlAttribute.h"
#include "Ferolin.ApkReader/XmlElement.h"

#include <QString>

#include <memory>
#include <optional>

namespace Ferolin::ApkReader {

// A small XML document model that keeps elements and attributes in document order. Its
// nodes live in one flat list, so neither building, writing nor destroying a deeply nested
// document recurses. Building checks what an XML writer must refuse (invalid or reserved
// names, duplicate attributes, a second root, characters XML cannot hold) and fails with
// ApkReaderException.
class XmlDocument {
public:
    XmlDocument();
    XmlDocument(XmlDocument&&) noexcept = default;
    XmlDocument& operator=(XmlDocument&&) noexcept = default;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Nothing when the document has no element.
    std::optional<XmlElement> DocumentElement() const;

    // Appends an element under parent, or the root element when parent is nothing.
    XmlElement AppendElement(const std::optional<XmlElement>& parent, const QString& prefix,
                             const QString& localName, const QString& namespaceUri);
    void AppendAttribute(const XmlElement& element, const XmlAttribute& attribute);

    // The document as XML text with its declaration, without indentation; namespace
    // declarations are written where a prefix or namespace is first needed.
    QString ToString() const;

private:
    std::shared_ptr<XmlDocumentData> m_data;
};

} // namespace Ferolin::ApkReader
