/*
 * Two modes as 32-bit numbers; DeviceBaseModel starts at Normal, which is 0.
 */
#pragma once

#include <cstdint>

namespace Ferolin::Message {

enum class RuntimeType : std::int32_t {
    Normal = 0,
    Auto = 1,
};

} // namespace Ferolin::Message
