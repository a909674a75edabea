#pragma once

#include "Ferolin.ApkReader/Res/ResChunk_header.h"
#include "Ferolin.ApkReader/Res/ResTable_config.h"

namespace Ferolin::ApkReader::Res {

struct ResTable_type {
    static constexpr quint32 NO_ENTRY = 0xFFFFFFFFu;

    ResChunk_header header;
    quint32 id = 0; // the 8-bit id with the flags and reserved bytes read as one value
    quint32 entryCount = 0;
    quint32 entriesStart = 0;
    ResTable_config config;
};

} // namespace Ferolin::ApkReader::Res
