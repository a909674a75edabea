#pragma once

#include "Ferolin.ApkReader/Arsc/ArscEntries.h"
#include "Ferolin.ApkReader/Res/ResTable_config.h"

namespace Ferolin::ApkReader::Arsc {

// One type chunk: its configuration and its simple entries.
struct ArscTable {
    Res::ResTable_config Config;
    ArscEntries Entries;
};

} // namespace Ferolin::ApkReader::Arsc
