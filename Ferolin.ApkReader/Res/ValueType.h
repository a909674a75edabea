/*
 * Labels how the 32 data bits of a Res_value are meant to be read, and turns such a label into
 * text. ResReader casts the stored byte straight to this enum, so unknown values travel through
 * unchanged.
 */
#pragma once

#include <QString>
#include <QtGlobal>

namespace Ferolin::ApkReader::Res {

// Data types of a typed value. The stored byte may hold any value; only these have names.
enum class ValueType : quint32 {
    TYPE_NULL = 0x00,
    TYPE_REFERENCE = 0x01,
    TYPE_ATTRIBUTE = 0x02,
    TYPE_STRING = 0x03,
    TYPE_FLOAT = 0x04,
    // Dimensions and fractions share the packed mantissa and radix that Res_value::ComplexValue
    // unpacks.
    TYPE_DIMENSION = 0x05,
    TYPE_FRACTION = 0x06,
    TYPE_INT_DEC = 0x10,
    TYPE_INT_HEX = 0x11,
    TYPE_INT_BOOLEAN = 0x12,
    // Res_value::ColorValue splits the data into the same four bytes whichever of the four colour
    // types is set.
    TYPE_INT_COLOR_ARGB8 = 0x1C,
    TYPE_INT_COLOR_RGB8 = 0x1D,
    TYPE_INT_COLOR_ARGB4 = 0x1E,
    TYPE_INT_COLOR_RGB4 = 0x1F,
};

// The member's name, or the value in decimal when it has none.
inline QString ValueTypeName(ValueType type)
{
    // A new enumerator needs its own case here, or it will be shown as a number.
    switch (type) {
    case ValueType::TYPE_NULL: return QStringLiteral("TYPE_NULL");
    case ValueType::TYPE_REFERENCE: return QStringLiteral("TYPE_REFERENCE");
    case ValueType::TYPE_ATTRIBUTE: return QStringLiteral("TYPE_ATTRIBUTE");
    case ValueType::TYPE_STRING: return QStringLiteral("TYPE_STRING");
    case ValueType::TYPE_FLOAT: return QStringLiteral("TYPE_FLOAT");
    case ValueType::TYPE_DIMENSION: return QStringLiteral("TYPE_DIMENSION");
    case ValueType::TYPE_FRACTION: return QStringLiteral("TYPE_FRACTION");
    case ValueType::TYPE_INT_DEC: return QStringLiteral("TYPE_INT_DEC");
    case ValueType::TYPE_INT_HEX: return QStringLiteral("TYPE_INT_HEX");
    case ValueType::TYPE_INT_BOOLEAN: return QStringLiteral("TYPE_INT_BOOLEAN");
    case ValueType::TYPE_INT_COLOR_ARGB8: return QStringLiteral("TYPE_INT_COLOR_ARGB8");
    case ValueType::TYPE_INT_COLOR_RGB8: return QStringLiteral("TYPE_INT_COLOR_RGB8");
    case ValueType::TYPE_INT_COLOR_ARGB4: return QStringLiteral("TYPE_INT_COLOR_ARGB4");
    case ValueType::TYPE_INT_COLOR_RGB4: return QStringLiteral("TYPE_INT_COLOR_RGB4");
    }
    // Reached only by unnamed values; a stored byte of 0x20 gives "32".
    return QString::number(static_cast<quint32>(type));
}

} // namespace Ferolin::ApkReader::Res
