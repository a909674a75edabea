/*
 * Button states as fixed 32-bit numbers; TeamDataVo and ExperienceVo both start at UnStart.
 */
#pragma once

#include <cstdint>

namespace Ferolin::Message::Http {

enum class ButtonTagEnum : std::int32_t {
    UnStart = 0,
    TeamStart = 1,
    TeamRecovery = 2,
    TeamStop = 3,
    TeamFail = 4,
    UserBind = 5,
    ReStart = 6,
};

} // namespace Ferolin::Message::Http
