#pragma once

#include "Ferolin.ApkReader/Res/ResChunk_header.h"

#include <QList>

namespace Ferolin::ApkReader::Res {

// The resource identifiers of a compiled XML document's first pool strings, by index.
struct ResResourceMap {
    ResChunk_header header;
    QList<quint32> resourceIds;
};

} // namespace Ferolin::ApkReader::Res
