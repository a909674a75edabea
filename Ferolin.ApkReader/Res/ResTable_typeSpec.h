#pragma once

#include "Ferolin.ApkReader/Res/ResChunk_header.h"

namespace Ferolin::ApkReader::Res {

struct ResTable_typeSpec {
    ResChunk_header header;
    quint32 id = 0; // the 8-bit id with res0 and res1 read as one value
    quint32 entryCount = 0;
};

} // namespace Ferolin::ApkReader::Res
