/*
 * Answers with a list of KcpDataVo beside Result and Msg; the list starts empty, not null.
 */
#pragma once

#include "Ferolin.Message/Http/BaseResponseMessage.h"
#include "Ferolin.Message/Http/KcpDataVo.h"

namespace Ferolin::Message::Http {

struct TeamStartExperienceResponseMessage : BaseResponseMessage {
    List<Ref<KcpDataVo>> KcpDataVos = std::vector<Ref<KcpDataVo>>();
};

} // namespace Ferolin::Message::Http
