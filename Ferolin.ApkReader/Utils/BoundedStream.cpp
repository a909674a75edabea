/*
 * Presents a fixed range of another QIODevice as a device of its own. Each position is counted
 * from the window's start, so window position p is m_start + p in the underlying device. That
 * device's position is shared with whoever else uses it, so reads and writes put it right before
 * touching data.
 */
#include "Ferolin.ApkReader/Utils/BoundedStream.h"

namespace Ferolin::ApkReader::Utils {

BoundedStream::BoundedStream(QIODevice* underlying, qint64 start, qint64 length, QObject* parent)
    : QIODevice(parent)
    , m_underlying(underlying)
    , m_start(start)
    , m_length(length < 0 ? 0 : length)
{
}

bool BoundedStream::open(OpenMode mode)
{
    if (!m_underlying || !m_underlying->isOpen() || m_underlying->isSequential()) {
        setErrorString(QStringLiteral("The underlying device is not open or cannot seek."));
        return false;
    }
    // Checked against the underlying device because reads and writes are passed straight to it.
    if (((mode & ReadOnly) && !m_underlying->isReadable()) || ((mode & WriteOnly) && !m_underlying->isWritable())) {
        setErrorString(QStringLiteral("The underlying device does not allow this mode."));
        return false;
    }
    // The base must be open before seek(0), since QIODevice refuses to seek while closed.
    if (!QIODevice::open(mode | Unbuffered))
        return false;
    return seek(0);
}

bool BoundedStream::seek(qint64 position)
{
    if (position < 0 || position > m_length) {
        setErrorString(QStringLiteral("The position %1 lies outside the window of %2 bytes.").arg(position).arg(m_length));
        return false;
    }
    // The underlying device moves first; if it cannot, this position stays as it was.
    if (!m_underlying->seek(m_start + position)) {
        setErrorString(m_underlying->errorString());
        return false;
    }
    return QIODevice::seek(position);
}

qint64 BoundedStream::readData(char* data, qint64 maxSize)
{
    const qint64 left = m_length - pos();
    if (maxSize <= 0 || left <= 0)
        return 0;
    if (m_underlying->pos() != m_start + pos() && !m_underlying->seek(m_start + pos())) {
        setErrorString(m_underlying->errorString());
        return -1;
    }
    // Cut to what is left: in a window of 50 bytes at position 40, a request for 64 reads 10.
    return m_underlying->read(data, std::min(maxSize, left));
}

qint64 BoundedStream::writeData(const char* data, qint64 maxSize)
{
    // A write that would cross the end is refused whole, not shortened.
    if (pos() + maxSize > m_length) {
        setErrorString(QStringLiteral("Cannot write past the end of a BoundedStream."));
        return -1;
    }
    if (m_underlying->pos() != m_start + pos() && !m_underlying->seek(m_start + pos())) {
        setErrorString(m_underlying->errorString());
        return -1;
    }
    return m_underlying->write(data, maxSize);
}

QByteArray BoundedStream::ReadFully()
{
    QByteArray bytes;
    if (!seek(0))
        return bytes;
    char block[1024];
    for (;;) {
        const qint64 n = read(block, sizeof block);
        if (n <= 0)
            break;
        bytes.append(block, n);
    }
    return bytes;
}

} // namespace Ferolin::ApkReader::Utils
