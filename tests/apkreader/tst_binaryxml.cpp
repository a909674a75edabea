// The compiled XML parser, the value formatting and the converter into a document.

#include "ChunkWriter.h"

#include "Ferolin.ApkReader/ApkReaderException.h"
#include "Ferolin.ApkReader/BinaryXmlConvert.h"
#include "Ferolin.ApkReader/PublicValuesReader.h"

#include <QFile>
#include <QMap>
#include <QTest>
#include <QXmlStreamReader>

using namespace Ferolin::ApkReader;
using namespace ApkTest;
using Event = ResXmlParser::XmlParserEventCode;

Q_DECLARE_METATYPE(Event)

namespace {

const QString AndroidNamespace = QStringLiteral("http://schemas.android.com/apk/res/android");

// Strings: 0 "android", 1 uri, 2 "manifest", 3 "label", 4 "application", 5 "some text",
// 6 "package", 7 "com.example", 8 "zzz", 9 "other-ns", 10 "item"
QByteArray samplePool()
{
    return StringPool({QStringLiteral("android"), AndroidNamespace, QStringLiteral("manifest"), QStringLiteral("label"),
                       QStringLiteral("application"), QStringLiteral("some text"), QStringLiteral("package"),
                       QStringLiteral("com.example"), QStringLiteral("zzz"), QStringLiteral("urn:other"),
                       QStringLiteral("item")},
                      false);
}

// Wraps the given elements in the usual frame: string pool, optional resource map, then one
// namespace whose prefix is string 0 and whose uri is string 1. The pool goes first because names
// in later chunks are indexes into it.
QByteArray documentOf(const QList<QByteArray>& elements, const QByteArray& map = {}, const QByteArray& pool = samplePool())
{
    QList<QByteArray> inner{pool};
    // An empty map writes no chunk at all, which is how tests get a document whose names come from
    // the pool alone.
    if (!map.isEmpty())
        inner.append(map);
    inner.append(StartNamespace(0, 1));
    inner.append(elements);
    inner.append(EndNamespace(0, 1));
    return XmlDocumentChunk(inner);
}

// Runs the whole conversion, so failures of the parser and of the document builder are both caught
// here. The marker returned on success makes an accepted bad document fail the comparison.
QString messageOf(const QByteArray& document)
{
    try {
        BinaryXmlConvert::ToXmlDocument(document);
    } catch (const ApkReaderException& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("<no failure>");
}

// Formats one raw type and data pair without putting it into an attribute. The formatter takes the
// parser because a string value is an index into the parser's pool.
QString formatted(quint8 type, quint32 data)
{
    ResXmlParser parser(XmlDocumentChunk({samplePool()}));
    // The pool becomes available while the parser advances, so the document, which holds nothing
    // else, is read to its end before a value is formatted.
    while (parser.Next() != Event::EndDocument) {
    }
    Res::Res_value value;
    value.dataType = static_cast<Res::ValueType>(type);
    value.data = data;
    return BinaryXmlConvert::FormatValue(parser, value);
}

} // namespace

// The parser is tested directly for its sequence of events; the remaining tests go through the
// converter, which drives the parser and builds the document, or through the value formatter and
// the table of public names. Element and attribute arguments are string indexes: {1, 3, 0x03, 7}
// is an attribute in the namespace of string 1, named by string 3, of type string with string 7 as
// its value.
class TestBinaryXml : public QObject {
    Q_OBJECT

private slots:
    // Walks one document event by event. The string pool and the resource map are consumed
    // silently: they are in the bytes but do not appear in the expected list.
    void eventSequence()
    {
        ResXmlParser parser(documentOf({StartElement(None, 2, {{1, 3, 0x03, 7}}), Cdata(5),
                                      StartElement(None, 4), EndElement(None, 4), EndElement(None, 2)},
                                     ResourceMap({0x7F010000})));
        QList<Event> events;
        // The first call to Next yields StartDocument, and the loop ends once EndDocument has been
        // recorded, so both ends of the document are in the list.
        while (parser.EventCode() != Event::EndDocument) {
            events.append(parser.Next());
            if (events.last() == Event::StartNamespace) {
                QCOMPARE(parser.GetString(parser.NamespacePrefixId()), QStringLiteral("android"));
                // The element accessors answer with nothing while the current event is not an
                // element.
                QVERIFY(!parser.ElementNameId());
            }
            // The attribute count picks out the outer element, since the inner one has no
            // attributes.
            if (events.last() == Event::StartTag && parser.AttributeCount() == 1) {
                QCOMPARE(parser.GetString(parser.ElementNameId()), QStringLiteral("manifest"));
                QVERIFY(!parser.NamespaceUriId());
                // No index gives no attribute, whereas an index past the last attribute of a start
                // tag is an error and throws.
                QVERIFY(!parser.GetAttribute(std::nullopt));
                QCOMPARE(parser.GetAttribute(0u)->NameId, std::optional<quint32>(3));
                QVERIFY_THROWS_EXCEPTION(ApkReaderException, parser.GetAttribute(1u));
            }
        }
        QCOMPARE(events, (QList<Event>{Event::StartDocument, Event::StartNamespace, Event::StartTag, Event::Text,
                                       Event::StartTag, Event::EndTag, Event::EndTag, Event::EndNamespace,
                                       Event::EndDocument}));
        // Calling Next after the end is harmless and repeats EndDocument. Asking for an attribute
        // there gives nothing, where the same index would be valid on the outer start tag.
        QCOMPARE(parser.Next(), Event::EndDocument);
        QVERIFY(!parser.GetAttribute(0u));
    }

    void namesFromPoolOrPublicTable()
    {
        // Without a resource map every name comes from the pool.
        const XmlDocument plain = BinaryXmlConvert::ToXmlDocument(
            documentOf({StartElement(None, 2, {{1, 8, 0x03, 7}}), EndElement(None, 2)}));
        QCOMPARE(plain.DocumentElement()->Attributes().at(0).LocalName, QStringLiteral("zzz"));

        // With one, a public identifier names the attribute whatever the pool says; index 0
        // maps to a framework attribute, index 8 to an identifier the framework does not have.
        QList<quint32> ids(9, 0x7F010000);
        // The attribute named by string 8, "zzz" in the pool, must come out as "name", because the
        // identifier is found in the public table.
        ids[8] = 0x01010003; // "name"
        // This identifier is not in the public table, so the attribute falls back to string 3 of
        // the pool, "label".
        ids[3] = 0x7F010099;
        const XmlDocument mapped = BinaryXmlConvert::ToXmlDocument(
            documentOf({StartElement(None, 2, {{1, 8, 0x03, 7}, {1, 3, 0x03, 7}}), EndElement(None, 2)},
                     ResourceMap(ids)));
        const auto& attributes = mapped.DocumentElement()->Attributes();
        QCOMPARE(attributes.at(0).LocalName, QStringLiteral("name"));
        QCOMPARE(attributes.at(1).LocalName, QStringLiteral("label"));
        QCOMPARE(PublicValuesReader::Find(0x01010001), QStringLiteral("label"));
        QCOMPARE(PublicValuesReader::Find(0x0101021b), QStringLiteral("versionCode"));
    }

    // The build compiles the table from the committed file: every entry must arrive, in
    // order, and every lookup find its own name and nothing between or beyond.
    void publicTableIsTheCommittedFile()
    {
        // The path comes from a macro set by the build, so the test reads the same source file the
        // table was generated from.
        QFile file(QStringLiteral(KAVENDREL_PUBLIC_XML));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        // QMap sorts by key, which makes walking it beside the table a check of ascending order.
        // An identifier that occurs twice keeps the last name read.
        QMap<quint32, QString> expected;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("public")) {
                bool ok = false;
                // With base 16, toUInt accepts the 0x prefix; text that is no number clears the
                // flag and fails the test at once.
                const quint32 id = xml.attributes().value(QLatin1String("id")).toUInt(&ok, 16);
                QVERIFY(ok);
                expected.insert(id, xml.attributes().value(QLatin1String("name")).toString());
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Guards against an empty comparison: a file parsed into nothing would otherwise match an
        // empty table.
        QVERIFY(expected.size() > 2000);

        const auto table = PublicValuesReader::Values();
        // The sizes must agree before the loop, since the loop advances the map's iterator once
        // per table entry without checking for its end.
        QCOMPARE(qsizetype(table.size()), expected.size());
        auto want = expected.cbegin();
        for (const auto& entry : table) {
            QCOMPARE(entry.Id, want.key());
            QCOMPARE(entry.Name().toString(), want.value());
            QCOMPARE(PublicValuesReader::Find(entry.Id), want.value());
            // Probes the gap behind each entry, where a search that settles for the nearest
            // identifier would return a wrong name. Where the next identifier exists, there is no
            // gap to probe.
            if (!expected.contains(entry.Id + 1))
                QCOMPARE(PublicValuesReader::Find(entry.Id + 1), std::nullopt);
            ++want;
        }
        // Values from both extremes of the range as well as an application's own identifier, to
        // show that the search stays within the table at either end.
        for (const quint32 absent : {0u, 0x0100ffffu, 0x7f010000u, 0xffffffffu})
            QCOMPARE(PublicValuesReader::Find(absent), std::nullopt);
    }

    // Each row is a raw type byte, its 32-bit data and the text that attribute values must show.
    void formatValue_data()
    {
        QTest::addColumn<quint8>("type");
        QTest::addColumn<quint32>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << quint8(0x00) << 0u << "null";
        QTest::newRow("reference") << quint8(0x01) << 0x7F0B0001u << "@7f0b0001";
        // All bits set means no reference and has its own text, while zero is printed as eight
        // digits like an ordinary identifier.
        QTest::newRow("reference nothing") << quint8(0x01) << 0xFFFFFFFFu << "@undef";
        QTest::newRow("reference zero") << quint8(0x01) << 0u << "@00000000";
        QTest::newRow("attribute") << quint8(0x02) << 0x0101021Eu << "(TYPE_ATTRIBUTE:0101021e)";
        // A type without a name is shown by its number, with the data in hexadecimal, so that an
        // unfamiliar value is still visible in the output.
        QTest::newRow("unnamed type") << quint8(0x07) << 0x10u << "(7:00000010)";
        QTest::newRow("string") << quint8(0x03) << 7u << "com.example";
        // All bits set means no string. It must yield empty text instead of being used as an index
        // into the pool.
        QTest::newRow("string nothing") << quint8(0x03) << 0xFFFFFFFFu << "";
        // The data holds the bits of an IEEE single. 0x3FC00000 has exponent 0 and fraction one
        // half, so it reads 1.5.
        QTest::newRow("float 1.5") << quint8(0x04) << 0x3FC00000u << "1.5";
        QTest::newRow("float 0.1") << quint8(0x04) << 0x3DCCCCCDu << "0.1";
        QTest::newRow("float 1e7") << quint8(0x04) << 0x4B189680u << "1E+07";
        // Both this value and 1e7 have eight digits before the point, but the round one is
        // expected in exponent form and this one, with eight significant digits, written out.
        QTest::newRow("float 12345678") << quint8(0x04) << 0x4B3C614Eu << "12345678";
        // Together with the next row this fixes the switch for small numbers: 0.0001 is written
        // out, a tenth of it takes an exponent of two digits.
        QTest::newRow("float 1e-5") << quint8(0x04) << 0x3727C5ACu << "1E-05";
        QTest::newRow("float 0.0001") << quint8(0x04) << 0x38D1B717u << "0.0001";
        QTest::newRow("float -2.5") << quint8(0x04) << 0xC0200000u << "-2.5";
        // The low four bits are the unit, bits 4 and 5 the position of the binary point, and the
        // upper 24 bits the number. 0x1000 has 0x10 on top, point position 0 and unit 0: 16px.
        QTest::newRow("dimension px") << quint8(0x05) << 0x1000u << "16px";
        QTest::newRow("dimension dip") << quint8(0x05) << 0x1001u << "16dip";
        QTest::newRow("dimension sp") << quint8(0x05) << 0x1002u << "16sp";
        QTest::newRow("dimension pt") << quint8(0x05) << 0x1003u << "16pt";
        QTest::newRow("dimension in") << quint8(0x05) << 0x1004u << "16in";
        QTest::newRow("dimension mm") << quint8(0x05) << 0x1005u << "16mm";
        // An unknown unit becomes a question mark and the number is kept.
        QTest::newRow("dimension unknown unit") << quint8(0x05) << 0x1006u << "16?";
        // The low byte 0x21 is unit 1 with point position 2, which means 15 fraction bits. The
        // upper bits 0x3C4000 are 3948544, and divided by 32768 that is 120.5.
        QTest::newRow("dimension 120.5dip") << quint8(0x05) << 0x3C400021u << "120.5dip";
        // The low byte 0x30 selects 23 fraction bits, and 0x200000 divided by 2^23 is 0.25. The
        // percent sign is appended without multiplying by 100.
        QTest::newRow("fraction") << quint8(0x06) << 0x20000030u << "0.25%";
        QTest::newRow("fraction of parent") << quint8(0x06) << 0x20000031u << "0.25%p";
        QTest::newRow("fraction unknown unit") << quint8(0x06) << 0x20000032u << "0.25?";
        // The same data is signed for this type: all bits set is -1, not 4294967295.
        QTest::newRow("int -1") << quint8(0x10) << 0xFFFFFFFFu << "-1";
        QTest::newRow("int 29") << quint8(0x10) << 29u << "29";
        QTest::newRow("hex 255") << quint8(0x11) << 255u << "0xff";
        QTest::newRow("hex 0") << quint8(0x11) << 0u << "0x0";
        QTest::newRow("boolean false") << quint8(0x12) << 0u << "false";
        QTest::newRow("boolean true") << quint8(0x12) << 1u << "true";
        // Any data other than zero counts as true, not just the value 1.
        QTest::newRow("boolean all bits") << quint8(0x12) << 0xFFFFFFFFu << "true";
        QTest::newRow("argb8") << quint8(0x1C) << 0xFF336699u << "#ff336699";
        // The alpha byte is still in the data but left out of the text, since this type has no
        // alpha.
        QTest::newRow("rgb8") << quint8(0x1D) << 0xFF336699u << "#336699";
        // The short form writes one digit per channel: 0x88, 0x33, 0x66 and 0x99 become 8, 3, 6
        // and 9.
        QTest::newRow("argb4") << quint8(0x1E) << 0x88336699u << "#8369";
        QTest::newRow("rgb4") << quint8(0x1F) << 0xFF3366AAu << "#36a";
    }
    void formatValue()
    {
        QFETCH(quint8, type);
        QFETCH(quint32, data);
        QFETCH(QString, text);
        QCOMPARE(formatted(type, data), text);
    }

    // Covers how names are built from a namespace index and the declared prefix: no namespace, the
    // declared one, and one that is used without being declared. The prefix is given when the uri
    // matches the declaration; the uri itself is kept in either case.
    void namespacesAndPrefixes()
    {
        const XmlDocument document = BinaryXmlConvert::ToXmlDocument(documentOf({
            StartElement(None, 2, {{None, 6, 0x03, 7}, {1, 3, 0x12, 1}}),
            StartElement(1, 4), EndElement(1, 4),
            StartElement(9, 10, {{9, 3, 0x10, 5}}), EndElement(9, 10),
            EndElement(None, 2)}));
        const XmlElement root = *document.DocumentElement();
        QCOMPARE(root.Name(), QStringLiteral("manifest"));
        QCOMPARE(root.Attributes().at(0).Name(), QStringLiteral("package"));
        QCOMPARE(root.Attributes().at(1).Name(), QStringLiteral("android:label"));
        QCOMPARE(root.Attributes().at(1).NamespaceURI, AndroidNamespace);
        const auto children = root.ChildElements();
        QCOMPARE(children.at(0).Name(), QStringLiteral("android:application"));
        QCOMPARE(children.at(1).Name(), QStringLiteral("item")); // another namespace gets no prefix of its own
        QCOMPARE(children.at(1).NamespaceURI(), QStringLiteral("urn:other"));
        // The undeclared namespace has to be declared when writing. The element uses a default
        // declaration, but a default namespace does not apply to attributes, so the attribute
        // needs the generated prefix p1 for the same uri.
        QCOMPARE(document.ToString(),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                "<manifest xmlns:android=\"%1\" package=\"com.example\" android:label=\"true\">"
                                "<android:application /><item xmlns=\"urn:other\" xmlns:p1=\"urn:other\" p1:label=\"5\" />"
                                "</manifest>")
                     .arg(AndroidNamespace));
    }

    void oneNamespaceInScope()
    {
        // The converter keeps one namespace slot: a second declaration replaces the first, and
        // any end of a namespace empties the slot.
        const QByteArray document = XmlDocumentChunk({samplePool(), StartNamespace(0, 1), StartNamespace(10, 9),
                                                      StartElement(None, 2, {{1, 3, 0x12, 1}, {9, 6, 0x12, 0}}),
                                                      EndNamespace(10, 9),
                                                      StartElement(9, 4), EndElement(9, 4),
                                                      EndElement(None, 2), EndNamespace(0, 1)});
        const XmlElement root = *BinaryXmlConvert::ToXmlDocument(document).DocumentElement();
        // The slot now holds the other namespace, so this attribute loses its prefix but keeps its
        // uri.
        QCOMPARE(root.Attributes().at(0).Name(), QStringLiteral("label"));
        QCOMPARE(root.Attributes().at(0).NamespaceURI, AndroidNamespace);
        QCOMPARE(root.Attributes().at(1).Name(), QStringLiteral("item:package"));
        // Ending the inner namespace emptied the slot and did not bring back the outer one, so the
        // child has its uri and no prefix.
        QCOMPARE(root.ChildElements().at(0).Name(), QStringLiteral("application"));
        QCOMPARE(root.ChildElements().at(0).NamespaceURI(), QStringLiteral("urn:other"));
    }

    // The parser does report text events, but the converter drops them. The inner element is
    // therefore empty and written in the short form.
    void textDoesNotReachTheDocument()
    {
        const XmlDocument document = BinaryXmlConvert::ToXmlDocument(
            documentOf({StartElement(None, 2), Cdata(5), StartElement(None, 4), Cdata(5), EndElement(None, 4),
                      EndElement(None, 2)}));
        QCOMPARE(document.ToString(), QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><manifest><application /></manifest>"));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        // A pool of its own, with names and values that XML refuses; string 3, "ok", is the valid
        // name used wherever something else is at fault. The hexadecimal escape in string 4 stops
        // before the letter v, so it is the single character U+0001.
        const QByteArray pool = StringPool({QString(), QStringLiteral("1st"), QStringLiteral("a b"), QStringLiteral("ok"),
                                            QStringLiteral("bad\x01value"), QStringLiteral("xmlns")});
        QTest::newRow("empty element name") << documentOf({StartElement(None, 0), EndElement(None, 0)}, {}, pool)
                                            << "The element has an empty name.";
        QTest::newRow("element name starting with a digit")
            << documentOf({StartElement(None, 1), EndElement(None, 1)}, {}, pool)
            << "The element name '1st' is not a valid XML name.";
        QTest::newRow("attribute name with a space")
            << documentOf({StartElement(None, 3, {{None, 2, 0x10, 1}}), EndElement(None, 3)}, {}, pool)
            << "The attribute name 'a b' is not a valid XML name.";
        QTest::newRow("reserved attribute name")
            << documentOf({StartElement(None, 3, {{None, 5, 0x10, 1}}), EndElement(None, 3)}, {}, pool)
            << "The attribute name 'xmlns' is reserved for namespace declarations.";
        QTest::newRow("duplicate attribute")
            << documentOf({StartElement(None, 3, {{None, 3, 0x10, 1}, {None, 3, 0x10, 2}}), EndElement(None, 3)}, {}, pool)
            << "The element 'ok' has the attribute 'ok' twice.";
        QTest::newRow("character XML cannot hold")
            << documentOf({StartElement(None, 3, {{None, 3, 0x03, 4}}), EndElement(None, 3)}, {}, pool)
            << "The value of the attribute 'ok' holds the character U+0001, which XML cannot hold.";
        QTest::newRow("end tag without start")
            << documentOf({StartElement(None, 3), EndElement(None, 3), EndElement(None, 3)}, {}, pool)
            << "An end tag has no start tag to close.";
        QTest::newRow("second root element")
            << documentOf({StartElement(None, 3), EndElement(None, 3), StartElement(None, 3)}, {}, pool)
            << "The document has more than one root element.";
        // The inner chunk has the same type as the outermost one, which is allowed just once.
        QTest::newRow("nested document")
            << documentOf({StartElement(None, 3), XmlDocumentChunk({}), EndElement(None, 3)}, {}, pool)
            << "The compiled XML holds a second document.";
        // The pool has six strings, 0 to 5, so 6 is the first index out of range. The next row has
        // no pool at all, so even index 0 is too large.
        QTest::newRow("element name index out of range")
            << documentOf({StartElement(None, 6), EndElement(None, 6)}, {}, pool) << "index >= 6";
        QTest::newRow("element before any string pool")
            << XmlDocumentChunk({StartElement(None, 0), EndElement(None, 0)}) << "index >= 0";
        QByteArray attributes = documentOf({StartElement(None, 3, {{None, 3, 0x10, 1}})}, {}, pool);
        // The pattern is attribute start 20, attribute size 20, count 1 and a zero field, each 16
        // bits and little-endian. Four bytes in, the position points at the count.
        const qsizetype count = attributes.indexOf(QByteArray::fromHex("1400140001000000")) + 4;
        // Writes 32 bits: the count becomes 0xFFFF and the field after it stays zero. The records
        // begin 8 bytes after the count, where one attribute of 20 bytes is left.
        Patch32(attributes, count, 0x0000FFFF);
        QTest::newRow("attribute count beyond its chunk")
            << attributes
            << QStringLiteral("The start element at offset %1 claims 65535 records; only 20 bytes are left.").arg(count + 8);
        QByteArray size = documentOf({StartElement(None, 3), EndElement(None, 3)}, {}, pool);
        // Offset 4 is the size of the outermost chunk, raised here to the largest signed 32-bit
        // value.
        Patch32(size, 4, 0x7FFFFFFF);
        QTest::newRow("document larger than its data")
            << size << QStringLiteral("The RES_XML_TYPE chunk at offset 0 (2147483647 bytes) extends past the end of its data.");
    }
    void refusals()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        QCOMPARE(messageOf(document), message);
    }

    // Input that stops with elements still open is accepted, unlike an end tag too many. The inner
    // element must still end up below the outer one.
    void unclosedElementsAreClosedAtTheEnd()
    {
        const XmlDocument document = BinaryXmlConvert::ToXmlDocument(documentOf({StartElement(None, 2), StartElement(None, 4)}));
        QCOMPARE(document.DocumentElement()->ChildElements().size(), 1);
    }

    // Cuts one valid document at each possible length. The size in its header stays the original
    // one, so from 8 bytes on it exceeds what is there and the conversion has to throw.
    void truncationFailsCleanly()
    {
        const QByteArray document = documentOf({StartElement(None, 2, {{1, 3, 0x03, 7}}), StartElement(None, 4),
                                              EndElement(None, 4), EndElement(None, 2)},
                                             ResourceMap({0x01010000, 0x01010001}));
        // Fewer than 8 bytes hold no chunk at all: an empty document.
        for (int n = 0; n < 8; ++n)
            QVERIFY(!BinaryXmlConvert::ToXmlDocument(document.left(n)).DocumentElement());
        // Every cut past the header leaves the document chunk longer than its data.
        for (int n = 8; n < document.size(); ++n)
            QVERIFY_THROWS_EXCEPTION(ApkReaderException, BinaryXmlConvert::ToXmlDocument(document.left(n)));
    }

    // Builds a chain of 100,000 elements. Parsing, writing or destroying it with one call per
    // level could exhaust the stack, so each of these has to work without recursion.
    void deepNestingNeitherRecursesNorCrashes()
    {
        QList<QByteArray> elements;
        const int depth = 100000;
        for (int i = 0; i < depth; ++i)
            elements.append(StartElement(None, 4));
        for (int i = 0; i < depth; ++i)
            elements.append(EndElement(None, 4));
        {
            const XmlDocument document = BinaryXmlConvert::ToXmlDocument(documentOf(elements));
            // The innermost element has no content and is written as "<application />", which the
            // search does not match, so 99,999 opening tags remain.
            QCOMPARE(document.ToString().count(QLatin1String("<application>")), depth - 1);
        } // and is destroyed
    }
};

QTEST_GUILESS_MAIN(TestBinaryXml)
#include "tst_binaryxml.moc"
