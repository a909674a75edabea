/*
 * Names the element being closed by its namespace and name references.
 */
#pragma once

#include "Ferolin.ApkReader/Res/ResStringPool_ref.h"

namespace Ferolin::ApkReader::Res {

struct ResXMLTree_endElementExt {
    ResStringPool_ref ns;
    ResStringPool_ref name;
};

} // namespace Ferolin::ApkReader::Res
