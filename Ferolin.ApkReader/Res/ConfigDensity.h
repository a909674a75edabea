#pragma once

#include <QtGlobal>

namespace Ferolin::ApkReader::Res {

// Screen densities of a resource configuration, in dots per inch.
enum class ConfigDensity : quint16 {
    DENSITY_DEFAULT = 0,
    DENSITY_LOW = 120,
    DENSITY_MEDIUM = 160,
    DENSITY_TV = 213,
    DENSITY_HIGH = 240,
    DENSITY_XHIGH = 320,
    DENSITY_XXHIGH = 480,
    DENSITY_XXXHIGH = 640,
    DENSITY_NONE = 0xFFFF,
};

} // namespace Ferolin::ApkReader::Res
