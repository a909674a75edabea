#pragma once

#include "Ferolin.Message/EnumLog.h"
#include "Ferolin.Message/Nullable.h"

#include <cstdint>

namespace Ferolin::Kavendrel::Models {

// Headset parameters known to the JSON contract; the console itself never builds one.
struct ClientParames {
    Message::Text DeviceKey;
    std::int32_t Timeout = 0;
    Message::EnumLog DebugLogLevel = Message::EnumLog::Error;
    float SyncPosFrame = 0;
    float SyncStepFrame = 0;
};

} // namespace Ferolin::Kavendrel::Models
