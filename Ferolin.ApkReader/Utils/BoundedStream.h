#pragma once

#include <QByteArray>
#include <QIODevice>

namespace Ferolin::ApkReader::Utils {

// A window of another device: positions, size, reads and writes are those of the window,
// which starts at start in the underlying device and holds length bytes.
class BoundedStream : public QIODevice {
    Q_OBJECT
public:
    BoundedStream(QIODevice* underlying, qint64 start, qint64 length, QObject* parent = nullptr);

    // Opens with the underlying device's mode, unbuffered, at the window's beginning.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }
    // Seeking to the window's length (its end) is allowed; beyond it or below 0 is not.
    bool seek(qint64 position) override;

    // The whole window from its beginning, read in blocks of 1,024 bytes; leaves the
    // underlying device at the window's end.
    QByteArray ReadFully();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QIODevice* m_underlying;
    qint64 m_start;
    qint64 m_length;
};

} // namespace Ferolin::ApkReader::Utils
