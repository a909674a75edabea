/*
 * Names a device by id, with a turn-off flag that stays false unless set.
 */
#pragma once

#include "Ferolin.Message/Http/BaseRequestMessage.h"

#include <cstdint>

namespace Ferolin::Message::Http {

struct ScanStopDeviceRequestMessage : BaseRequestMessage {
    std::int32_t DeviceId = 0;
    bool IsTurnOff = false;
};

} // namespace Ferolin::Message::Http
