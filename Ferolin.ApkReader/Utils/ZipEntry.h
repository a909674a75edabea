#pragma once

#include <QString>

namespace Ferolin::ApkReader::Utils {

// One entry of a ZIP archive as its central directory describes it.
struct ZipEntry {
    QString Name;
    qint64 Size = 0; // inflated
    qint64 CompressedSize = 0;
    quint32 Crc = 0;
    bool Stored = false; // not compressed

    bool IsDirectory() const { return Name.endsWith(QLatin1Char('/')); }
};

} // namespace Ferolin::ApkReader::Utils
