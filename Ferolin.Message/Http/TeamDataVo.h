/*
 * State of one team: timing, progress, map and content, plus its users both as ids and as records.
 * GetTeamResponseMessage carries one.
 */
#pragma once

#include "Ferolin.Message/DateTime.h"
#include "Ferolin.Message/Http/ButtonTagEnum.h"
#include "Ferolin.Message/Http/ExperienceStatusEnum.h"
#include "Ferolin.Message/Http/UserDataVo.h"
#include "Ferolin.Message/Nullable.h"

#include <cstdint>

namespace Ferolin::Message::Http {

struct TeamDataVo {
    std::int32_t TeamId = 0;
    float TotalTime = 0;
    float Time = 0;
    float FreeTime = 0;
    std::int32_t Progress = 0;
    // Kept apart from ButtonTag, whose enum numbers differ: Fail is 2 here, TeamFail is 4 there,
    // so the two must not be cast into each other.
    ExperienceStatusEnum ExperienceStatus = ExperienceStatusEnum::UnStart;
    // Separate from UserDataVos; a change to one list does not reach the other.
    List<std::int32_t> UserIds = std::vector<std::int32_t>();
    List<Ref<UserDataVo>> UserDataVos = std::vector<Ref<UserDataVo>>();
    std::int32_t MapIndex = 0;
    std::int32_t ContentId = 0;
    Text MapIndexName = std::string();
    Text ContentName = std::string();
    DateTime StartTime;
    ButtonTagEnum ButtonTag = ButtonTagEnum::UnStart;
    float Rotation = 0;
    std::int32_t StepIndex = 0;
};

} // namespace Ferolin::Message::Http
