/*
 * Holds character data both as a string reference and as a typed value.
 */
#pragma once

#include "Ferolin.ApkReader/Res/ResStringPool_ref.h"
#include "Ferolin.ApkReader/Res/Res_value.h"

namespace Ferolin::ApkReader::Res {

struct ResXMLTree_cdataExt {
    ResStringPool_ref data;
    Res_value typedData;
};

} // namespace Ferolin::ApkReader::Res
