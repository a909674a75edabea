/*
 * Gives the responses derived from it a Result number, 0 by default, and a nullable Msg.
 */
#pragma once

#include "Ferolin.Message/BaseMessage.h"
#include "Ferolin.Message/Nullable.h"

#include <cstdint>

namespace Ferolin::Message::Http {

struct BaseResponseMessage : BaseMessage {
    std::int32_t Result = 0;
    Text Msg = std::string();
};

} // namespace Ferolin::Message::Http
