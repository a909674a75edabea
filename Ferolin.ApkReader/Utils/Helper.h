#pragma once

#include <QByteArrayView>
#include <QString>

namespace Ferolin::ApkReader::Utils {

// Length prefixes and text decoding of string-pool strings.
class Helper {
public:
    // One length in the pool's UTF-8 form (one byte, or two when the top bit is set);
    // position moves past it. Fails when the length runs past the end of bytes.
    static quint32 DecodeLengthUtf8(QByteArrayView bytes, qsizetype& position);
    // One length in the pool's UTF-16 form (one unit, or two when the top bit is set).
    static quint32 DecodeLengthUtf16(QByteArrayView bytes, qsizetype& position);

    // Invalid sequences become U+FFFD; a leading byte-order mark is kept as text.
    static QString DecodeUtf8(QByteArrayView bytes);
    // Little-endian units; an unpaired surrogate becomes U+FFFD.
    static QString DecodeUtf16Le(QByteArrayView bytes);
};

} // namespace Ferolin::ApkReader::Utils
