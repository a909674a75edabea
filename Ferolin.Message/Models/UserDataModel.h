/*
 * User record returned by BindUserResponseMessage, linking user, team, device and content by id.
 */
#pragma once

#include "Ferolin.Message/DateTime.h"
#include "Ferolin.Message/Gender.h"
#include "Ferolin.Message/Mobility.h"
#include "Ferolin.Message/Nullable.h"

#include <cstdint>

namespace Ferolin::Message::Models {

struct UserDataModel {
    std::int32_t TeamId = 0;
    std::int32_t UserId = 0;
    Text Name = std::string();
    std::int32_t DeviceId = 0;
    Text Lang = std::string("zh-CN");
    ::Ferolin::Message::Mobility Mobility = ::Ferolin::Message::Mobility::Walk;
    ::Ferolin::Message::Gender Gender = ::Ferolin::Message::Gender::Gernal;
    // An integer, whereas ExperienceVo holds a float, so copying from there drops any fraction:
    // 175.5 becomes 175.
    std::int32_t Height = 180;
    std::int32_t ContentId = 0;
    DateTime StartTime;
    DateTime EndTime;
    Text ContentName = std::string();
};

} // namespace Ferolin::Message::Models
