/*
 * Holds a 32-bit callback id that starts at zero.
 */
#pragma once

#include <cstdint>

namespace Ferolin::Message {

struct BaseMessage {
    std::int32_t CallbackId = 0;
};

} // namespace Ferolin::Message
