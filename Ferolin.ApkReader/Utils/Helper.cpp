/*
 * Decodes the length prefixes and the text of string-pool strings. The length functions read at
 * position and move it on, so a caller can decode one prefix after another; they check the bounds
 * before each unit they read. The text functions take exactly the bytes of one string and replace
 * malformed input instead of failing.
 */
#include "Ferolin.ApkReader/Utils/Helper.h"

#include "Ferolin.ApkReader/ApkReaderException.h"

#include <QtEndian>

namespace Ferolin::ApkReader::Utils {

namespace {

[[noreturn]] void throwLengthOutside(qsizetype position)
{
    throw ApkReaderException(
        QStringLiteral("The string length at offset %1 runs past the end of the string data.").arg(position));
}

} // namespace

quint32 Helper::DecodeLengthUtf8(QByteArrayView bytes, qsizetype& position)
{
    // position changes only on success, so the exception names the offset where the length began.
    if (position < 0 || position >= bytes.size())
        throwLengthOutside(position);
    const quint32 b0 = static_cast<quint8>(bytes[position]);
    if ((b0 & 0x80) == 0) {
        position += 1;
        return b0;
    }
    if (position + 1 >= bytes.size())
        throwLengthOutside(position);
    const quint32 b1 = static_cast<quint8>(bytes[position + 1]);
    position += 2;
    // The first byte gives the high seven bits: 0x81 0x05 is 0x105, or 261.
    return ((b0 & 0x7F) << 8) | b1;
}

quint32 Helper::DecodeLengthUtf16(QByteArrayView bytes, qsizetype& position)
{
    if (position < 0 || position + 2 > bytes.size())
        throwLengthOutside(position);
    const quint32 u0 = qFromLittleEndian<quint16>(bytes.data() + position);
    if ((u0 & 0x8000) == 0) {
        position += 2;
        return u0;
    }
    if (position + 4 > bytes.size())
        throwLengthOutside(position);
    const quint32 u1 = qFromLittleEndian<quint16>(bytes.data() + position + 2);
    position += 4;
    // The first unit gives the high 15 bits: 0x8001 0x0002 is 65538.
    return ((u0 & 0x7FFF) << 16) | u1;
}

QString Helper::DecodeUtf8(QByteArrayView bytes)
{
    // QString::fromUtf8 drops a leading byte-order mark, but in a pool it is part of the text.
    static constexpr char bom[] = "\xEF\xBB\xBF";
    if (bytes.startsWith(QByteArrayView(bom, 3)))
        return QChar(0xFEFF) + QString::fromUtf8(bytes.sliced(3));
    return QString::fromUtf8(bytes);
}

QString Helper::DecodeUtf16Le(QByteArrayView bytes)
{
    // An odd last byte is not part of any unit and is ignored.
    const qsizetype count = bytes.size() / 2;
    QString text(count, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const char* in = bytes.data();
    for (qsizetype i = 0; i < count; ++i)
        out[i] = qFromLittleEndian<quint16>(in + 2 * i);
    // A second pass, on units already in the machine's byte order. A valid pair is stepped over as
    // a whole, so that its low half is not taken for an unpaired one.
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = out[i];
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 < count && QChar::isLowSurrogate(out[i + 1]))
                ++i;
            else
                out[i] = QChar::ReplacementCharacter;
        } else if (QChar::isLowSurrogate(unit)) {
            out[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

} // namespace Ferolin::ApkReader::Utils
