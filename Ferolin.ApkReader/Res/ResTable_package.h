#pragma once

#include "Ferolin.ApkReader/Res/ResChunk_header.h"

#include <QString>

#include <optional>

namespace Ferolin::ApkReader::Res {

struct ResTable_package {
    ResChunk_header header;
    quint32 id = 0;
    QString name; // 128 UTF-16 units, trailing NUL characters kept
    quint32 typeStrings = 0;
    quint32 lastPublicType = 0;
    quint32 keyStrings = 0;
    quint32 lastPublicKey = 0;
    std::optional<quint32> typeIdOffset; // only in headers longer than 284 bytes
};

} // namespace Ferolin::ApkReader::Res
