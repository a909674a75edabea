/*
 * Builds an XML tree as nodes in one vector that refer to each other by index, and writes it out
 * as text. AppendElement and AppendAttribute make their checks before they store anything, so a
 * refused call leaves the document unchanged. Elements are handed out as views sharing the storage
 * pointer, which is also how a view from another document is recognised. ToString walks the nodes
 * with its own stack and tracks the namespace bindings in force, so it writes a declaration just
 * where the current ones do not fit.
 */
#include "Ferolin.ApkReader/XmlDocument.h"

#include "Ferolin.ApkReader/ApkReaderException.h"
#include "Ferolin.ApkReader/XmlDocumentData.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace Ferolin::ApkReader {

namespace {

const QString XmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
const QString XmlnsNamespace = QStringLiteral("http://www.w3.org/2000/xmlns/");

// Takes a whole code point, not a UTF-16 unit: the last range is reachable only after a surrogate
// pair has been joined.
bool isNameStartChar(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, '-' and '.' may follow but not lead, so "a1" is a name and "1a" is not.
bool isNameChar(char32_t c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// An XML name without colons, as namespaces require of prefixes and local names.
bool isNCName(const QString& name)
{
    if (name.isEmpty())
        return false;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Taken before a surrogate pair moves i on, so a pair at the very start is still tested as
        // a start character.
        const bool first = i == 0;
        char32_t c = name.at(i).unicode();
        // The ++i steps over the low half. An unpaired surrogate stays as it is, falls in none of
        // the ranges and makes the name invalid.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), name.at(++i).unicode());
        if (!(first ? isNameStartChar(c) : isNameChar(c)))
            return false;
    }
    return true;
}

// The first character XML 1.0 cannot hold, or -1.
qsizetype invalidCharacterAt(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0xE000 && c <= 0xFFFD))
            continue;
        // A complete pair is accepted whatever it encodes; a lone surrogate falls through and its
        // position is returned.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

QString qualified(const QString& prefix, const QString& localName)
{
    return prefix.isEmpty() ? localName : prefix + QLatin1Char(':') + localName;
}

// Throws at the first rule broken. The empty name is tested first because the later messages quote
// it; what is the noun they use, "element" or "attribute".
void checkName(const QString& what, const QString& prefix, const QString& localName, const QString& namespaceUri)
{
    if (localName.isEmpty())
        throw ApkReaderException(QStringLiteral("The %1 has an empty name.").arg(what));
    if (!isNCName(localName))
        throw ApkReaderException(QStringLiteral("The %1 name '%2' is not a valid XML name.").arg(what, localName));
    if (!prefix.isEmpty() && !isNCName(prefix))
        throw ApkReaderException(
            QStringLiteral("The prefix '%1' of the %2 '%3' is not a valid XML name.").arg(prefix, what, localName));
    // ToString writes the namespace declarations itself, so a caller may not pass one in as a
    // name. The prefix is refused in any letter case.
    if (prefix.compare(QLatin1String("xmlns"), Qt::CaseInsensitive) == 0 || namespaceUri == XmlnsNamespace)
        throw ApkReaderException(
            QStringLiteral("The %1 '%2' uses the reserved xmlns prefix or namespace.").arg(what, qualified(prefix, localName)));
    if (prefix == QLatin1String("xml") && namespaceUri != XmlNamespace)
        throw ApkReaderException(QStringLiteral("The prefix 'xml' of the %1 '%2' is bound to another namespace.")
                                     .arg(what, localName));
    // Namespaces in XML 1.0 cannot bind a prefix to nothing, so such a name could not be declared
    // when written.
    if (!prefix.isEmpty() && namespaceUri.isEmpty())
        throw ApkReaderException(
            QStringLiteral("The %1 '%2' has a prefix but no namespace.").arg(what, qualified(prefix, localName)));
}

// With attribute set, tabs and line feeds become character references, since a parser turns
// literal ones in attribute values into spaces. Carriage returns are escaped in both modes,
// because line-end handling would read them back as line feeds.
QString escaped(const QString& text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += attribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
        case '\t': out += attribute ? QLatin1String("&#x9;") : QLatin1String("\t"); break;
        case '\n': out += attribute ? QLatin1String("&#xA;") : QLatin1String("\n"); break;
        case '\r': out += QLatin1String("&#xD;"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

// The storage exists from the start, even without a root. Moving from a document leaves its
// pointer null, after which it can only be assigned to or destroyed.
XmlDocument::XmlDocument()
    : m_data(std::make_shared<XmlDocumentData>())
{
}

std::optional<XmlElement> XmlDocument::DocumentElement() const
{
    if (m_data->nodes.empty())
        return std::nullopt;
    // Index 0 is the root: AppendElement accepts an element without a parent only while the list
    // is empty.
    return XmlElement(m_data, 0);
}

XmlElement XmlDocument::AppendElement(const std::optional<XmlElement>& parent, const QString& prefix,
                                      const QString& localName, const QString& namespaceUri)
{
    // An index means something only in its own node list; one from another document would pick an
    // unrelated node or run past the end.
    if (parent && parent->m_data != m_data)
        throw ApkReaderException(QStringLiteral("The parent element belongs to another document."));
    if (!parent && !m_data->nodes.empty())
        throw ApkReaderException(QStringLiteral("The document has more than one root element."));
    checkName(QStringLiteral("element"), prefix, localName, namespaceUri);

    const qsizetype index = qsizetype(m_data->nodes.size());
    XmlDocumentData::Node node;
    node.prefix = prefix;
    node.localName = localName;
    node.namespaceUri = namespaceUri;
    node.parent = parent ? parent->m_index : -1;
    m_data->nodes.push_back(std::move(node));
    // The parent is looked up after push_back, which may move the nodes; a reference taken earlier
    // would dangle.
    if (parent)
        m_data->nodes[parent->m_index].children.push_back(index);
    return XmlElement(m_data, index);
}

void XmlDocument::AppendAttribute(const XmlElement& element, const XmlAttribute& attribute)
{
    if (element.m_data != m_data)
        throw ApkReaderException(QStringLiteral("The element belongs to another document."));
    checkName(QStringLiteral("attribute"), attribute.Prefix, attribute.LocalName, attribute.NamespaceURI);
    // checkName refuses the prefix; this catches the bare name, which would read as a default
    // namespace declaration.
    if (attribute.Prefix.isEmpty() && attribute.NamespaceURI.isEmpty() && attribute.LocalName == QLatin1String("xmlns"))
        throw ApkReaderException(QStringLiteral("The attribute name 'xmlns' is reserved for namespace declarations."));

    auto& node = m_data->nodes[element.m_index];
    // Prefixes play no part in the comparison: a:id and b:id count as the same attribute when both
    // prefixes stand for one namespace.
    for (const XmlAttribute& existing : node.attributes) {
        if (existing.LocalName == attribute.LocalName && existing.NamespaceURI == attribute.NamespaceURI)
            throw ApkReaderException(QStringLiteral("The element '%1' has the attribute '%2' twice.")
                                         .arg(qualified(node.prefix, node.localName), attribute.Name()));
    }
    const qsizetype bad = invalidCharacterAt(attribute.Value);
    if (bad >= 0)
        throw ApkReaderException(QStringLiteral("The value of the attribute '%1' holds the character U+%2, which XML cannot hold.")
                                     .arg(attribute.Name())
                                     .arg(attribute.Value.at(bad).unicode(), 4, 16, QLatin1Char('0')));
    node.attributes.append(attribute);
}

QString XmlDocument::ToString() const
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    if (m_data->nodes.empty())
        return out;

    // Per open element: the bindings it declared, to undo when it closes.
    struct Frame {
        qsizetype node;
        std::size_t nextChild = 0;
        // An empty optional means the prefix was unbound before this tag.
        std::vector<std::pair<QString, std::optional<QString>>> saved;
    };
    QHash<QString, QString> scope; // prefix ("" for the default namespace) to namespace
    // Counts on through the whole document, so no generated prefix is tried twice.
    int generated = 0;
    std::vector<Frame> stack;

    const auto open = [&](qsizetype index) {
        const auto& node = m_data->nodes[index];
        Frame frame{index, 0, {}};
        QString declarations;
        // Declares a prefix unless it already has this namespace. An unbound prefix counts as
        // bound to nothing, so a root without prefix and namespace gets no declaration, while the
        // same element inside xmlns="urn:a" gets xmlns="" to leave it.
        const auto bind = [&](const QString& prefix, const QString& uri) {
            const auto it = scope.constFind(prefix);
            if (it != scope.constEnd() ? *it == uri : uri.isEmpty())
                return;
            // The old binding is saved before the insert, which may invalidate the iterator.
            frame.saved.emplace_back(prefix, it != scope.constEnd() ? std::optional<QString>(*it) : std::nullopt);
            scope.insert(prefix, uri);
            declarations += prefix.isEmpty() ? QStringLiteral(" xmlns=\"") : QStringLiteral(" xmlns:%1=\"").arg(prefix);
            declarations += escaped(uri, true) + QLatin1Char('"');
        };
        // The element comes first because its prefix is written as given; the attributes have to
        // work round it.
        bind(node.prefix, node.namespaceUri);
        QSet<QString> fixedHere{node.prefix}; // prefixes whose binding this tag already relies on
        QString attributes;
        for (const XmlAttribute& attribute : node.attributes) {
            QString prefix = attribute.Prefix;
            if (!attribute.NamespaceURI.isEmpty()) {
                if (!prefix.isEmpty() && fixedHere.contains(prefix) && scope.value(prefix) != attribute.NamespaceURI)
                    prefix.clear();
                if (prefix.isEmpty()) {
                    // The default namespace is passed over, since it does not apply to attributes.
                    for (auto it = scope.constBegin(); it != scope.constEnd(); ++it) {
                        if (!it.key().isEmpty() && *it == attribute.NamespaceURI) {
                            prefix = it.key();
                            break;
                        }
                    }
                }
                // A prefix bound further out may be redeclared here, but not one this tag already
                // uses. For the element a:x in urn:1 with an attribute a:y in urn:2, the prefix is
                // dropped, and if no other is bound to urn:2 the attribute becomes p1:y with
                // xmlns:p1="urn:2".
                while (prefix.isEmpty() || (scope.contains(prefix) && scope.value(prefix) != attribute.NamespaceURI
                                            && fixedHere.contains(prefix)))
                    prefix = QStringLiteral("p%1").arg(++generated);
                bind(prefix, attribute.NamespaceURI);
                fixedHere.insert(prefix);
            }
            attributes += QLatin1Char(' ') + qualified(prefix, attribute.LocalName) + QStringLiteral("=\"")
                + escaped(attribute.Value, true) + QLatin1Char('"');
        }
        // Written only now, because the attributes may have added declarations that stand before
        // them.
        out += QLatin1Char('<') + qualified(node.prefix, node.localName) + declarations + attributes;
        out += node.children.empty() ? QStringLiteral(" />") : QStringLiteral(">");
        stack.push_back(std::move(frame));
    };
    const auto close = [&]() {
        Frame& frame = stack.back();
        const auto& node = m_data->nodes[frame.node];
        if (!node.children.empty())
            out += QStringLiteral("</") + qualified(node.prefix, node.localName) + QLatin1Char('>');
        // Restores the outer bindings, so a following sibling declares again what it needs.
        for (auto it = frame.saved.rbegin(); it != frame.saved.rend(); ++it) {
            if (it->second)
                scope.insert(it->first, *it->second);
            else
                scope.remove(it->first);
        }
        stack.pop_back();
    };

    open(0);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto& children = m_data->nodes[top.node].children;
        // nextChild is advanced before open pushes a frame, which may move the stack and leave top
        // dangling.
        if (top.nextChild < children.size())
            open(children[top.nextChild++]);
        else
            close();
    }
    return out;
}

} // namespace Ferolin::ApkReader
