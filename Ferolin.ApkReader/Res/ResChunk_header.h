#pragma once

#include "Ferolin.ApkReader/Res/ResourceType.h"

#include <QtGlobal>

namespace Ferolin::ApkReader::Res {

struct ResChunk_header {
    ResourceType type = ResourceType::RES_NULL_TYPE;
    quint16 headerSize = 0;
    quint32 size = 0; // the whole chunk, header included
};

} // namespace Ferolin::ApkReader::Res
