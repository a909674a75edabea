#pragma once

#include <QtGlobal>

#include <optional>

namespace Ferolin::ApkReader::Res {

// A resource identifier, or nothing (stored as 0xFFFFFFFF).
struct ResTable_ref {
    std::optional<quint32> ident;

    static constexpr quint32 None = 0xFFFFFFFFu;
    static ResTable_ref FromRaw(quint32 raw)
    {
        return raw == None ? ResTable_ref{} : ResTable_ref{raw};
    }
};

} // namespace Ferolin::ApkReader::Res
