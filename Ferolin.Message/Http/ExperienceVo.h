/*
 * One user's part in an experience as a flat record: team, user, device, map, content and step
 * fields sit side by side. TeamStartExperienceRequestMessage carries a list of these.
 */
#pragma once

#include "Ferolin.Message/EnumHardwareStatus.h"
#include "Ferolin.Message/Gender.h"
#include "Ferolin.Message/Http/ButtonTagEnum.h"
#include "Ferolin.Message/Mobility.h"
#include "Ferolin.Message/Nullable.h"
#include "Ferolin.Message/Vector3.h"

#include <cstdint>

namespace Ferolin::Message::Http {

struct ExperienceVo {
    std::int32_t TeamId = 0;
    std::int32_t UserId = 0;
    std::int32_t DeviceId = 0;
    std::int32_t MapIndex = 0;
    Text MapIndexName = std::string();
    std::int32_t ContentId = 0;
    Text ContentName = std::string();
    float Time = 0;
    // A plain value, so an offset nobody set reads as (0, 0, 0), not as null.
    Vector3 MapOffset;
    float MapRotation = 0;
    Text UserName = std::string();
    // Setting this to null or empty does not bring zh-CN back; the default applies only at
    // construction.
    Text Lang = std::string("zh-CN");
    std::int32_t OldDeviceId = 0;
    std::int32_t OldUserId = 0;
    EnumHardwareStatus DeviceReadyStatus = EnumHardwareStatus::Initializing;
    ButtonTagEnum ButtonTag = ButtonTagEnum::UnStart;
    std::int32_t StepIndex = 0;
    Vector3 StepOffset;
    float StepRotation = 0;
    ::Ferolin::Message::Gender Gender = ::Ferolin::Message::Gender::Male;
    ::Ferolin::Message::Mobility Mobility = ::Ferolin::Message::Mobility::Walk;
    // A float starting at 0, while UserDataModel has an integer starting at 180; the Gender
    // defaults differ too, Male here and Gernal there.
    float Height = 0;
};

} // namespace Ferolin::Message::Http
