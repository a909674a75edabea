#pragma once

#include "Ferolin.ApkReader/XmlAttribute.h"

#include <QList>
#include <QString>

#include <vector>

namespace Ferolin::ApkReader {

// The storage behind XmlDocument and its XmlElement views.
struct XmlDocumentData {
    struct Node {
        QString prefix;
        QString localName;
        QString namespaceUri;
        QList<XmlAttribute> attributes;
        std::vector<qsizetype> children;
        qsizetype parent = -1;
    };

    std::vector<Node> nodes; // the root element, when there is one, is the first
};

} // namespace Ferolin::ApkReader
