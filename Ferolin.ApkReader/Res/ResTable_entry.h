/*
 * Holds the eight-byte head of a resource table entry, whose lowest flag bit marks it as complex.
 */
#pragma once

#include "Ferolin.ApkReader/Res/ResStringPool_ref.h"

namespace Ferolin::ApkReader::Res {

struct ResTable_entry {
    static constexpr quint16 FLAG_COMPLEX = 0x0001;

    quint16 size = 0;
    quint16 flags = 0;
    ResStringPool_ref key;

    bool IsComplex() const { return (flags & FLAG_COMPLEX) != 0; }
};

} // namespace Ferolin::ApkReader::Res
