/*
 * Ties a namespace prefix to its URI, both as string references.
 */
#pragma once

#include "Ferolin.ApkReader/Res/ResStringPool_ref.h"

namespace Ferolin::ApkReader::Res {

struct ResXMLTree_namespaceExt {
    ResStringPool_ref prefix;
    ResStringPool_ref uri;
};

} // namespace Ferolin::ApkReader::Res
