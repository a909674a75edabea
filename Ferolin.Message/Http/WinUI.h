/*
 * Sibling of Android in SupportPlatfrom, with Image, InstallPath and Program in place of Apk and
 * Package; texts start empty, not null.
 */
#pragma once

#include "Ferolin.Message/DateTime.h"
#include "Ferolin.Message/Nullable.h"

namespace Ferolin::Message::Http {

struct WinUI {
    Text Image = std::string();
    Text InstallPath = std::string();
    Text Program = std::string();
    Text StartMovie = std::string();
    Text Version = std::string();
    TimeSpan Duration;
};

} // namespace Ferolin::Message::Http
