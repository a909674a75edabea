#pragma once

#include "Ferolin.Message/Nullable.h"

#include <cstdint>

namespace Ferolin::Kavendrel::Models {

// The headset start-up file "init.json". The console writes these values for the
// headset software and interprets none of them.
struct InitConfig {
    Message::Text Wifi = std::string("Parlo-Wifi");
    Message::Text WifiPass = std::string();
    bool Debug = false;
    Message::Text ZELHttpUrl = std::string("<none>");
    bool QuitFlag = false;
    bool IsAutoDevice = false;
    std::int32_t DefaultContentID = 0;
    std::int32_t TimeoutServer = 20000;
    std::int32_t TimeoutClient = 3000;
    bool IsDownSpace = false;
};

} // namespace Ferolin::Kavendrel::Models
