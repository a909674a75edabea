/*
 * Carries several experience records in one request; the list starts empty, and both it and each
 * element can be null.
 */
#pragma once

#include "Ferolin.Message/Http/BaseRequestMessage.h"
#include "Ferolin.Message/Http/ExperienceVo.h"

namespace Ferolin::Message::Http {

struct TeamStartExperienceRequestMessage : BaseRequestMessage {
    List<Ref<ExperienceVo>> StartExperienceVos = std::vector<Ref<ExperienceVo>>();
};

} // namespace Ferolin::Message::Http
