/*
 * Holds what the XML node chunks share: chunk header, line number and comment reference.
 */
#pragma once

#include "Ferolin.ApkReader/Res/ResChunk_header.h"
#include "Ferolin.ApkReader/Res/ResStringPool_ref.h"

namespace Ferolin::ApkReader::Res {

struct ResXMLTree_node {
    ResChunk_header header;
    quint32 lineNumber = 0;
    ResStringPool_ref comment;
};

} // namespace Ferolin::ApkReader::Res
