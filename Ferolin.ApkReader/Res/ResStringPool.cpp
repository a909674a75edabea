#include "Ferolin.ApkReader/Res/ResStringPool.h"

#include "Ferolin.ApkReader/ApkReaderException.h"
#include "Ferolin.ApkReader/Utils/Helper.h"

#include <QHash>
#include <QMutex>

namespace Ferolin::ApkReader::Res {

struct ResStringPool::Cache {
    QMutex mutex;
    QHash<qint64, QString> texts; // by start offset, so strings that share bytes share the text
    qint64 decodedBytes = 0;
};

ResStringPool::ResStringPool()
    : m_cache(std::make_shared<Cache>())
{
}

QString ResStringPool::GetString(std::optional<quint32> index) const
{
    if (!index)
        return QString();
    if (*index >= m_strings.size())
        throw ApkReaderException(QStringLiteral("index >= %1").arg(m_strings.size()));

    const Location& at = m_strings[*index];
    QMutexLocker lock(&m_cache->mutex);
    const auto found = m_cache->texts.constFind(at.start);
    if (found != m_cache->texts.constEnd())
        return *found;
    if (m_cache->decodedBytes + at.length > m_decodeBudget)
        throw ApkReaderException(QStringLiteral("The strings of the string pool overlap one another."));
    m_cache->decodedBytes += at.length;

    const QByteArrayView bytes(m_data.constData() + at.start, at.length);
    QString text = m_utf8 ? Utils::Helper::DecodeUtf8(bytes) : Utils::Helper::DecodeUtf16Le(bytes);
    m_cache->texts.insert(at.start, text);
    return text;
}

} // namespace Ferolin::ApkReader::Res
