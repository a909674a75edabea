#include "Ferolin.ApkReader/PublicValuesReader.h"

#include "Ferolin.ApkReader/ApkReaderException.h"

#include <QFile>
#include <QMutex>
#include <QXmlStreamReader>

#include <memory>

namespace Ferolin::ApkReader {

namespace {

const QString Resource = QStringLiteral(":/Ferolin.ApkReader/Values/public.xml");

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

QHash<quint32, QString> load()
{
    QFile file(Resource);
    if (!file.open(QIODevice::ReadOnly))
        throw ApkReaderException(QStringLiteral("The embedded table of public names (%1) is missing.").arg(Resource));

    QHash<quint32, QString> values;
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
                        throw ApkReaderException(QStringLiteral("The embedded table of public names has the invalid id '%1'.")
                                                     .arg(attributes.value(QLatin1String("id"))));
                    values.insert(*id, attributes.value(QLatin1String("name")).toString());
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError())
        throw ApkReaderException(QStringLiteral("The embedded table of public names is not valid XML: %1").arg(xml.errorString()));
    return values;
}

} // namespace

const QHash<quint32, QString>& PublicValuesReader::Values()
{
    static QMutex lock;
    static std::unique_ptr<const QHash<quint32, QString>> values;
    QMutexLocker locker(&lock);
    if (!values)
        values = std::make_unique<const QHash<quint32, QString>>(load());
    return *values;
}

} // namespace Ferolin::ApkReader
