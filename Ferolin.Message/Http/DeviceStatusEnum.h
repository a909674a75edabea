/*
 * Two device states as 32-bit numbers; DeviceBaseModel starts at Shutdown.
 */
#pragma once

#include <cstdint>

namespace Ferolin::Message::Http {

enum class DeviceStatusEnum : std::int32_t {
    Shutdown = 0,
    Boot = 1,
};

} // namespace Ferolin::Message::Http
