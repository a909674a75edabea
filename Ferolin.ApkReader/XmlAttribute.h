#pragma once

#include <QString>

namespace Ferolin::ApkReader {

// One attribute of an element of an XmlDocument.
struct XmlAttribute {
    QString Prefix;
    QString LocalName;
    QString NamespaceURI;
    QString Value;

    // The qualified name: "prefix:local" or the local name alone.
    QString Name() const { return Prefix.isEmpty() ? LocalName : Prefix + QLatin1Char(':') + LocalName; }
};

} // namespace Ferolin::ApkReader
