#pragma once

#include "Ferolin.ApkReader/Res/ResStringPool_ref.h"
#include "Ferolin.ApkReader/Res/ResTable_ref.h"
#include "Ferolin.ApkReader/Res/ValueType.h"

namespace Ferolin::ApkReader::Res {

// A typed value of a resource entry or of a compiled XML attribute.
struct Res_value {
    struct Color {
        quint8 alpha = 0;
        quint8 red = 0;
        quint8 green = 0;
        quint8 blue = 0;
    };

    quint16 size = 0;
    quint8 res0 = 0;
    ValueType dataType = ValueType::TYPE_NULL;
    quint32 data = 0;

    ResTable_ref ReferenceValue() const { return ResTable_ref::FromRaw(data); }
    ResStringPool_ref StringValue() const { return ResStringPool_ref::FromRaw(data); }
    float FloatValue() const;
    Color ColorValue() const;
    // A dimension or fraction: the signed 24-bit mantissa scaled by the radix in bits 4-5.
    float ComplexValue() const;
};

} // namespace Ferolin::ApkReader::Res
