#pragma once

#include <QtGlobal>

#include <optional>

namespace Ferolin::ApkReader::Res {

// An index into a string pool, or nothing (stored as 0xFFFFFFFF).
struct ResStringPool_ref {
    std::optional<quint32> index;

    static constexpr quint32 None = 0xFFFFFFFFu;
    static ResStringPool_ref FromRaw(quint32 raw)
    {
        return raw == None ? ResStringPool_ref{} : ResStringPool_ref{raw};
    }
};

} // namespace Ferolin::ApkReader::Res
