/*
 * Reinterprets the 32 data bits of a value as a float, a colour or a scaled number, without
 * consulting dataType.
 */
#include "Ferolin.ApkReader/Res/Res_value.h"

#include <bit>

namespace Ferolin::ApkReader::Res {

float Res_value::FloatValue() const
{
    return std::bit_cast<float>(data);
}

Res_value::Color Res_value::ColorValue() const
{
    return Color{static_cast<quint8>(data >> 24), static_cast<quint8>(data >> 16),
                 static_cast<quint8>(data >> 8), static_cast<quint8>(data)};
}

float Res_value::ComplexValue() const
{
    static constexpr float radixMultipliers[] = {
        1.0f,
        1.0f / (1 << 7),
        1.0f / (1 << 15),
        1.0f / (1 << 23),
    };
    const qint32 mantissa = static_cast<qint32>(data) >> 8; // arithmetic: the sign is kept
    // For data 0x00018010 the mantissa is 0x180 = 384 and the radix index 1, giving 384 / 128 =
    // 3.0.
    return static_cast<float>(mantissa) * radixMultipliers[(data >> 4) & 0x3];
}

} // namespace Ferolin::ApkReader::Res
