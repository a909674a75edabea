/*
 * Two ways of moving as 32-bit numbers; the zero value is Walk.
 */
#pragma once

#include <cstdint>

namespace Ferolin::Message {

enum class Mobility : std::int32_t {
    Walk = 0,
    Wheelchair = 1,
};

} // namespace Ferolin::Message
