/*
 * Describes one title by its texts, its Settings and its per-platform packages; both nested
 * records are nullable.
 */
#pragma once

#include "Ferolin.Message/Http/Settings.h"
#include "Ferolin.Message/Http/SupportPlatfrom.h"
#include "Ferolin.Message/Nullable.h"

#include <cstdint>

namespace Ferolin::Message::Http {

// One content title of the catalogue.
struct Contents {
    std::int32_t ID = 0;
    Text Name = std::string();
    Text Developer = std::string();
    Text Title = std::string();
    Text Description = std::string();
    Text ShowImage = std::string();
    Text Icon = std::string();
    Ref<::Ferolin::Message::Http::Settings> Settings = ::Ferolin::Message::Http::Settings();
    // Starts present, but with both platform records inside it null, so a reader has two levels to
    // check before using a package.
    Ref<::Ferolin::Message::Http::SupportPlatfrom> SupportPlatfrom = ::Ferolin::Message::Http::SupportPlatfrom();
};

} // namespace Ferolin::Message::Http
