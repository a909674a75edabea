/*
 * Finds and decodes single strings of a pool on demand. GetString checks the index, has locate
 * turn it into a byte range inside the string data, and then takes the text from the cache or
 * decodes and stores it. Copies of a pool share one cache, so its mutex guards both the texts and
 * the decoded byte total.
 */
#include "Ferolin.ApkReader/Res/ResStringPool.h"

#include "Ferolin.ApkReader/ApkReaderException.h"
#include "Ferolin.ApkReader/Utils/Helper.h"

#include <QHash>
#include <QMutex>
#include <QtEndian>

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

ResStringPool::Location ResStringPool::locate(qint64 index) const
{
    const QByteArrayView data(m_data.constData() + m_textStart, m_textLength);
    // The stored offset counts from the start of the string data, not of m_data.
    qsizetype at = qFromLittleEndian<quint32>(m_data.constData() + m_offsets + 4 * index);
    if (at >= data.size())
        throw ApkReaderException(QStringLiteral("The string %1 of the string pool starts outside its data.").arg(index));
    qint64 byteCount = 0;
    if (m_utf8) {
        // Each call moves at past the length it reads, so this one is needed to reach the byte
        // count.
        Utils::Helper::DecodeLengthUtf8(data, at); // the character count is not needed
        byteCount = Utils::Helper::DecodeLengthUtf8(data, at);
    } else {
        // The UTF-16 length counts two-byte units.
        byteCount = 2 * qint64(Utils::Helper::DecodeLengthUtf16(data, at));
    }
    if (byteCount > data.size() - at)
        throw ApkReaderException(QStringLiteral("The string %1 of the string pool runs past the end of its data.").arg(index));
    return Location{m_textStart + at, byteCount};
}

QString ResStringPool::GetString(std::optional<quint32> index) const
{
    if (!index)
        return QString();
    if (*index >= m_count)
        throw ApkReaderException(QStringLiteral("index >= %1").arg(m_count));

    // locate does not touch the cache, so it runs before the lock is taken.
    const Location at = locate(*index);
    QMutexLocker lock(&m_cache->mutex);
    const auto found = m_cache->texts.constFind(at.start);
    if (found != m_cache->texts.constEnd())
        return *found;
    // Tested before decoding, and only for texts not yet cached, so repeated requests for one
    // string use up the budget once.
    if (m_cache->decodedBytes + at.length > m_decodeBudget)
        throw ApkReaderException(QStringLiteral("The strings of the string pool overlap one another."));
    m_cache->decodedBytes += at.length;

    const QByteArrayView bytes(m_data.constData() + at.start, at.length);
    QString text = m_utf8 ? Utils::Helper::DecodeUtf8(bytes) : Utils::Helper::DecodeUtf16Le(bytes);
    m_cache->texts.insert(at.start, text);
    return text;
}

} // namespace Ferolin::ApkReader::Res
