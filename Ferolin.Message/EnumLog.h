/*
 * Four log levels numbered by rising severity, so their values compare in order.
 */
#pragma once

#include <cstdint>

namespace Ferolin::Message {

enum class EnumLog : std::int32_t {
    Debug = 0,
    Info = 1,
    Warn = 2,
    Error = 3,
};

} // namespace Ferolin::Message
