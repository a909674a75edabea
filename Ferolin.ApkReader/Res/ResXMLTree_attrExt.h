/*
 * Carries a start element's name references with the placement, size and count of its attributes,
 * 20 bytes in all.
 */
#pragma once

#include "Ferolin.ApkReader/Res/ResStringPool_ref.h"

namespace Ferolin::ApkReader::Res {

struct ResXMLTree_attrExt {
    ResStringPool_ref ns;
    ResStringPool_ref name;
    quint16 attributeStart = 0;
    quint16 attributeSize = 0;
    quint16 attributeCount = 0;
    quint16 idIndex = 0;
    quint16 classIndex = 0;
    quint16 styleIndex = 0;
};

} // namespace Ferolin::ApkReader::Res
