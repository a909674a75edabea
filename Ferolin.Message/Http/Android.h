/*
 * Package details for one platform, held by SupportPlatfrom; its texts start empty, not null, so
 * absence must be set explicitly.
 */
#pragma once

#include "Ferolin.Message/DateTime.h"
#include "Ferolin.Message/Nullable.h"

namespace Ferolin::Message::Http {

struct Android {
    Text Apk = std::string();
    Text Package = std::string();
    Text StartMovie = std::string();
    Text Version = std::string();
    TimeSpan Duration;
};

} // namespace Ferolin::Message::Http
