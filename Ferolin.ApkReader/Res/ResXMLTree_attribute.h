/*
 * Describes one 20-byte attribute record: three string references followed by an eight-byte typed
 * value.
 */
#pragma once

#include "Ferolin.ApkReader/Res/ResStringPool_ref.h"
#include "Ferolin.ApkReader/Res/Res_value.h"

namespace Ferolin::ApkReader::Res {

struct ResXMLTree_attribute {
    ResStringPool_ref ns;
    ResStringPool_ref name;
    ResStringPool_ref rawValue;
    Res_value typedValue;
};

} // namespace Ferolin::ApkReader::Res
