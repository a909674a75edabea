// Build step: turns public.xml into a C++ source with the public names as a sorted array, so
// that no process parses the table at run time (a one-shot process spent more time on the
// XML than on reading a small package).
//   apkreader-public-values public.xml PublicValuesTable.cpp
// Every child element "public" of the root that has both "id" and "name" sets the name of
// its identifier (hexadecimal, "0x" optional); a later entry for the same identifier
// replaces an earlier one. A broken table fails the build.

#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

std::optional<quint32> parseHex(QStringView text)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : text) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | quint32(digit);
    }
    return value;
}

int fail(const QString& why)
{
    std::fprintf(stderr, "apkreader-public-values: %s\n", qPrintable(why));
    return 1;
}

// The name beside its entry, for a reader of the generated file, when it is plain text (no
// backslash: one at the end would carry the comment over the next entry).
QByteArray comment(const QString& name)
{
    const bool plain = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char('\\');
    });
    return plain ? " // " + name.toLatin1() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail(QStringLiteral("usage: apkreader-public-values public.xml out.cpp"));
    const QString input = QString::fromLocal8Bit(argv[1]);
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(input, file.errorString()));

    QMap<quint32, QString> values; // sorted by identifier, one name each
    QXmlStreamReader xml(&file); // detects the encoding and a byte-order mark
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && xml.name() == QLatin1String("public")) {
                const auto attributes = xml.attributes();
                if (attributes.hasAttribute(QLatin1String("id")) && attributes.hasAttribute(QLatin1String("name"))) {
                    const auto id = parseHex(attributes.value(QLatin1String("id")));
                    if (!id)
                        return fail(QStringLiteral("%1:%2: the invalid id '%3'.")
                                        .arg(input)
                                        .arg(xml.lineNumber())
                                        .arg(attributes.value(QLatin1String("id"))));
                    values.insert(*id, attributes.value(QLatin1String("name")).toString());
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError())
        return fail(QStringLiteral("%1:%2: not valid XML: %3").arg(input).arg(xml.lineNumber()).arg(xml.errorString()));

    // The names lie end to end in one array of UTF-16 code units and the entries point into
    // it by position: everything is constant data, with nothing for the loader to relocate.
    QByteArray names;
    QByteArray entries;
    qsizetype start = 0;
    int column = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        for (const QChar c : it.value()) {
            names += (column == 0 ? "    " : " ") + QByteArray::number(c.unicode()) + ',';
            if (++column == 16) {
                names += '\n';
                column = 0;
            }
        }
        entries += "    {0x" + QByteArray::number(it.key(), 16).rightJustified(8, '0') + "u, " + QByteArray::number(start)
            + "u, " + QByteArray::number(it.value().size()) + "u}," + comment(it.value()) + '\n';
        start += it.value().size();
    }
    if (column != 0)
        names += '\n';
    if (values.isEmpty()) { // an array cannot be empty; Values() leaves these out
        names += "    0,\n";
        entries += "    {0u, 0u, 0u},\n";
    }

    QByteArray source;
    source += "// Generated from public.xml by apkreader-public-values; do not edit.\n"
              "#include \"Ferolin.ApkReader/PublicValuesReader.h\"\n\n"
              "namespace Ferolin::ApkReader {\n\n"
              "namespace {\n\n"
              "constexpr char16_t NameTable[] = {\n"
        + names
        + "};\n\n"
          "constexpr PublicValuesReader::Entry ValueTable[] = {\n"
        + entries
        + "};\n\n"
          "} // namespace\n\n"
          "std::span<const PublicValuesReader::Entry> PublicValuesReader::Values()\n"
          "{\n"
          "    return std::span<const Entry>(ValueTable, "
        + QByteArray::number(values.size())
        + ");\n"
          "}\n\n"
          "QStringView PublicValuesReader::Entry::Name() const\n"
          "{\n"
          "    return QStringView(NameTable + NameStart, qsizetype(NameSize));\n"
          "}\n\n"
          "} // namespace Ferolin::ApkReader\n";

    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    // Unbuffered, so that a write that fails is seen here and not lost at commit().
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(source) != source.size() || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(out.fileName(), out.errorString()));
    return 0;
}
