/*
 * Four nullable texts that describe the device to register; an empty text and null are different
 * values here.
 */
#pragma once

#include "Ferolin.Message/Http/BaseRequestMessage.h"
#include "Ferolin.Message/Nullable.h"

namespace Ferolin::Message::Http {

struct RegisterDeviceRequestMessage : BaseRequestMessage {
    Text Mac = std::string();
    Text Sn = std::string();
    Text Brand = std::string();
    Text Model = std::string();
};

} // namespace Ferolin::Message::Http
