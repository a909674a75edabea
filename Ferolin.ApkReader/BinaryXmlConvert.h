#pragma once

#include "Ferolin.ApkReader/ResXmlParser.h"
#include "Ferolin.ApkReader/XmlDocument.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace Ferolin::ApkReader {

// Turns a compiled XML document into an XmlDocument with every attribute's typed value
// written as text. Text chunks do not reach the document.
class BinaryXmlConvert {
public:
    // The namespace in scope while the elements are converted.
    struct XmlNamespace {
        QString Uri;
        QString Prefix;
    };

    // Fails with ApkReaderException on a broken document and on one that XML cannot
    // express: an empty or invalid name, a duplicate attribute, an end tag without a start
    // tag, a second root element or document.
    static XmlDocument ToXmlDocument(const QByteArray& document);
    static XmlDocument ToXmlDocument(QIODevice& stream);

    // The text of one typed value; numbers follow the current locale's decimal point.
    static QString FormatValue(const ResXmlParser& parser, const Res::Res_value& value);

private:
    static XmlDocument convert(ResXmlParser& parser);
};

} // namespace Ferolin::ApkReader
