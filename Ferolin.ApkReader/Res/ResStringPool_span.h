#pragma once

#include "Ferolin.ApkReader/Res/ResStringPool_ref.h"

namespace Ferolin::ApkReader::Res {

// One styled range of a pool string; a span whose name holds nothing ends a style.
struct ResStringPool_span {
    ResStringPool_ref name;
    quint32 firstChar = 0;
    quint32 lastChar = 0;

    bool IsEnd() const { return !name.index.has_value(); }
};

} // namespace Ferolin::ApkReader::Res
