/*
 * Holds the header fields of a string pool chunk and its flag bits; ResStringPool::IsUtf8 tests
 * UTF8_FLAG against flags.
 */
#pragma once

#include "Ferolin.ApkReader/Res/ResChunk_header.h"

namespace Ferolin::ApkReader::Res {

struct ResStringPool_header {
    static constexpr quint32 SORTED_FLAG = 1u << 0;
    static constexpr quint32 UTF8_FLAG = 1u << 8;

    ResChunk_header header;
    quint32 stringCount = 0;
    quint32 styleCount = 0;
    quint32 flags = 0;
    quint32 stringsStart = 0;
    quint32 stylesStart = 0;
};

} // namespace Ferolin::ApkReader::Res
