/*
 * Message holding one DeviceId; TeamStartExperienceResponseMessage returns a list of these.
 */
#pragma once

#include "Ferolin.Message/BaseMessage.h"

#include <cstdint>

namespace Ferolin::Message::Http {

struct KcpDataVo : BaseMessage {
    std::int32_t DeviceId = 0;
};

} // namespace Ferolin::Message::Http
