/*
 * Converts compiled XML into a document tree by pulling events from a ResXmlParser until the end
 * of the document. Both ToXmlDocument overloads only build the parser; convert does the work,
 * keeping the open elements on a stack whose top is the parent of the next element. Names are
 * looked up through the parser, prefixes come from the namespace in scope, and attribute values go
 * through FormatValue. FormatValue picks the notation by data type and leaves floating-point
 * numbers to formatGeneral.
 */
#include "Ferolin.ApkReader/BinaryXmlConvert.h"

#include "Ferolin.ApkReader/ApkReaderException.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <vector>

namespace Ferolin::ApkReader {

using namespace Res;
using Event = ResXmlParser::XmlParserEventCode;

namespace {

QString eventName(Event event)
{
    switch (event) {
    case Event::NotStarted: return QStringLiteral("NotStarted");
    case Event::BadDocument: return QStringLiteral("BadDocument");
    default: return QString::number(static_cast<qint32>(event));
    }
}

// The general number format: the shortest text that reads back as the same float, in fixed
// notation unless the exponent is large or small, then as "1.5E+20" or "1E-05".
QString formatGeneral(float value)
{
    const QLocale locale;
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? locale.negativeSign() + QStringLiteral("Infinity") : QStringLiteral("Infinity");

    // Without a precision, to_chars writes the shortest digits that read back as the same float.
    // 1234.5 becomes "1.2345e+03", which is taken apart into the digits "12345" and the exponent
    // 3, then laid out again below.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const auto e = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.')
            digits += text[i];
    }
    // At least one digit stays, so zero keeps its "0" and comes out as "0", or with a minus sign
    // for negative zero.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::stoi(text.substr(e + 1));
    const int digitCount = int(digits.size());

    QString out = negative ? locale.negativeSign() : QString();
    const QString point = locale.decimalPoint();
    const int scale = exponent + 1; // digits before the decimal point
    // Fixed notation holds up to seven integer digits, or more if the number has that many
    // significant digits: 1000000 stays as it is, 10000000 becomes "1E+07", and 12345678 stays
    // fixed. On the small side 0.0001 has scale -3 and stays fixed, while 0.00001 has scale -4 and
    // becomes "1E-05".
    if (scale > std::max(digitCount, 7) || scale < -3) {
        out += QLatin1Char(digits[0]);
        if (digitCount > 1)
            out += point + QString::fromLatin1(digits.data() + 1, digitCount - 1);
        out += QLatin1Char('E') + (exponent < 0 ? locale.negativeSign() : QStringLiteral("+"));
        // The exponent's sign is already written, so only its magnitude follows, padded to two
        // digits.
        out += QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    } else if (scale <= 0) {
        // 0.05 has the digit "5" and scale -1, so one zero goes between the point and the digit.
        out += QLatin1Char('0') + point + QString(-scale, QLatin1Char('0')) + QString::fromLatin1(digits.data(), digitCount);
    } else if (scale >= digitCount) {
        // 1500 has the digits "15" and scale 4, so two zeros are appended and no point is written.
        out += QString::fromLatin1(digits.data(), digitCount) + QString(scale - digitCount, QLatin1Char('0'));
    } else {
        // 1234.5 has scale 4, so the point falls after the fourth of its five digits.
        out += QString::fromLatin1(digits.data(), scale) + point
            + QString::fromLatin1(digits.data() + scale, digitCount - scale);
    }
    return out;
}

QString hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

QString hex2(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

QString hex1(quint8 value)
{
    // Reduces an 8-bit channel made of one repeated hex digit to that digit: 0x33 is 51, and 51 /
    // 17 is 3.
    return QString::number(value / 17, 16);
}

} // namespace

QString BinaryXmlConvert::FormatValue(const ResXmlParser& parser, const Res_value& value)
{
    static const char* const dimensionUnits[] = {"px", "dip", "sp", "pt", "in", "mm"};
    static const char* const fractionUnits[] = {"%", "%p"};

    switch (value.dataType) {
    case ValueType::TYPE_NULL:
        return QStringLiteral("null");
    case ValueType::TYPE_REFERENCE: {
        const auto ref = value.ReferenceValue();
        // The identifier is written as eight hex digits without "0x", as in "@7f010001".
        return ref.ident ? QLatin1Char('@') + hex8(*ref.ident) : QStringLiteral("@undef");
    }
    case ValueType::TYPE_STRING:
        return parser.GetString(value.StringValue().index);
    case ValueType::TYPE_FLOAT:
        return formatGeneral(value.FloatValue());
    case ValueType::TYPE_DIMENSION: {
        // The low four bits select the unit. They can hold up to 15 but only 0 to 5 have a name
        // here; the rest are shown as "?".
        const quint32 unit = value.data & 0xF;
        return formatGeneral(value.ComplexValue())
            + QLatin1String(unit < std::size(dimensionUnits) ? dimensionUnits[unit] : "?");
    }
    case ValueType::TYPE_FRACTION: {
        const quint32 unit = value.data & 0xF;
        return formatGeneral(value.ComplexValue())
            + QLatin1String(unit < std::size(fractionUnits) ? fractionUnits[unit] : "?");
    }
    case ValueType::TYPE_INT_DEC:
        // The raw 32 bits are reread as signed, so 0xFFFFFFFF prints as "-1".
        return QString::number(static_cast<qint32>(value.data));
    case ValueType::TYPE_INT_HEX:
        return QStringLiteral("0x") + QString::number(value.data, 16);
    case ValueType::TYPE_INT_BOOLEAN:
        // Any non-zero value counts as true, not just 1.
        return value.data == 0 ? QStringLiteral("false") : QStringLiteral("true");
    case ValueType::TYPE_INT_COLOR_ARGB8: {
        const auto c = value.ColorValue();
        return QLatin1Char('#') + hex2(c.alpha) + hex2(c.red) + hex2(c.green) + hex2(c.blue);
    }
    case ValueType::TYPE_INT_COLOR_RGB8: {
        // Alpha is left out of the text for the two RGB forms, even though the colour value
        // carries one.
        const auto c = value.ColorValue();
        return QLatin1Char('#') + hex2(c.red) + hex2(c.green) + hex2(c.blue);
    }
    case ValueType::TYPE_INT_COLOR_ARGB4: {
        const auto c = value.ColorValue();
        return QLatin1Char('#') + hex1(c.alpha) + hex1(c.red) + hex1(c.green) + hex1(c.blue);
    }
    case ValueType::TYPE_INT_COLOR_RGB4: {
        const auto c = value.ColorValue();
        return QLatin1Char('#') + hex1(c.red) + hex1(c.green) + hex1(c.blue);
    }
    default:
        // A type without a case of its own still yields text, its type name and raw data, so that
        // one unfamiliar attribute does not stop the conversion.
        return QLatin1Char('(') + ValueTypeName(value.dataType) + QLatin1Char(':') + hex8(value.data) + QLatin1Char(')');
    }
}

XmlDocument BinaryXmlConvert::ToXmlDocument(const QByteArray& document)
{
    ResXmlParser parser(document);
    return convert(parser);
}

XmlDocument BinaryXmlConvert::ToXmlDocument(QIODevice& stream)
{
    ResXmlParser parser(stream);
    return convert(parser);
}

XmlDocument BinaryXmlConvert::convert(ResXmlParser& parser)
{
    XmlDocument document;
    std::optional<XmlNamespace> scope;
    std::vector<XmlElement> open;
    bool started = false;
    bool hasRoot = false;

    // A URI other than the one in scope, or no scope at all, gives an empty prefix; the element or
    // attribute still receives its URI.
    const auto prefixFor = [&](const QString& ns) {
        return scope && scope->Uri == ns ? scope->Prefix : QString();
    };

    // EventCode is the event last returned by Next, so the end event itself passes through the
    // switch once before the loop ends.
    while (parser.EventCode() != Event::EndDocument) {
        switch (const Event event = parser.Next()) {
        case Event::NotStarted:
        case Event::BadDocument:
            throw ApkReaderException(eventName(event));
        case Event::StartDocument:
            // hasRoot is tested as well, so a document start that arrives after an element fails
            // even if none came before.
            if (started || hasRoot)
                throw ApkReaderException(QStringLiteral("The compiled XML holds a second document."));
            started = true;
            break;
        case Event::StartNamespace:
            scope = XmlNamespace{parser.GetString(parser.NamespaceUriId()), parser.GetString(parser.NamespacePrefixId())};
            break;
        case Event::EndNamespace:
            scope.reset();
            break;
        case Event::StartTag: {
            const QString ns = parser.GetString(parser.ElementNamespaceId());
            const QString name = parser.GetString(parser.ElementNameId());
            // Stays empty for an element outside all others, which makes it a root; AppendElement
            // is then the place where a second root is refused.
            std::optional<XmlElement> parent;
            if (!open.empty())
                parent = open.back();
            XmlElement element = document.AppendElement(parent, prefixFor(ns), name, ns);
            hasRoot = true;
            // Prefixes are resolved here, at the start tag, so the namespace event must have come
            // before it.
            for (qsizetype i = 0; i < parser.AttributeCount(); ++i) {
                const auto attribute = parser.GetAttribute(quint32(i));
                XmlAttribute out;
                out.NamespaceURI = parser.GetString(attribute->NamespaceId);
                out.LocalName = parser.GetString(attribute->NameId);
                out.Prefix = prefixFor(out.NamespaceURI);
                out.Value = FormatValue(parser, attribute->TypedValue);
                document.AppendAttribute(element, out);
            }
            // The element is moved onto the stack, so its attributes have to be appended before
            // this.
            open.push_back(std::move(element));
            break;
        }
        case Event::EndTag:
            if (open.empty())
                throw ApkReaderException(QStringLiteral("An end tag has no start tag to close."));
            open.pop_back();
            break;
        default:
            break; // the end of the document closes what is still open; text is dropped
        }
    }
    return document;
}

} // namespace Ferolin::ApkReader
