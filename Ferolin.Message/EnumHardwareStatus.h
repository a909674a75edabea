/*
 * Four hardware states with explicit 32-bit values; ExperienceVo starts at Initializing.
 */
#pragma once

#include <cstdint>

namespace Ferolin::Message {

enum class EnumHardwareStatus : std::int32_t {
    Initializing = 0,
    Preparing = 1,
    Ready = 2,
    Running = 3,
};

} // namespace Ferolin::Message
