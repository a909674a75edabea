/*
 * Pairs a table chunk's header with the package count after it.
 */
#pragma once

#include "Ferolin.ApkReader/Res/ResChunk_header.h"

namespace Ferolin::ApkReader::Res {

struct ResTable_header {
    ResChunk_header header;
    quint32 packageCount = 0;
};

} // namespace Ferolin::ApkReader::Res
