#pragma once

#include <QByteArrayView>

namespace Ferolin::ApkReader::Utils {

// The CRC-32 of ZIP archives. A package's resource table is often stored uncompressed and
// tens of megabytes long, so on x86-64 processors with carry-less multiplication the bulk
// is folded 64 bytes at a time; elsewhere a table-driven loop computes the same value.
class Crc32 {
public:
    // The CRC of previous's data followed by data (0 to start).
    static quint32 Compute(QByteArrayView data, quint32 previous = 0);
    // Always the table-driven loop; the reference for the fast path.
    static quint32 ComputePortable(QByteArrayView data, quint32 previous = 0);
    // The CRC of two pieces one after the other from the CRCs of each and the length of the
    // second, so that pieces can be checked on several threads at once.
    static quint32 Combine(quint32 first, quint32 second, qint64 secondLength);
};

} // namespace Ferolin::ApkReader::Utils
