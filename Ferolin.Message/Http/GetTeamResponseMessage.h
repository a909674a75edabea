/*
 * Adds one team record to Result and Msg; it starts as a default record, so its presence alone
 * does not show that a team was filled in.
 */
#pragma once

#include "Ferolin.Message/Http/BaseResponseMessage.h"
#include "Ferolin.Message/Http/TeamDataVo.h"

namespace Ferolin::Message::Http {

struct GetTeamResponseMessage : BaseResponseMessage {
    Ref<::Ferolin::Message::Http::TeamDataVo> TeamDataVo = ::Ferolin::Message::Http::TeamDataVo();
};

} // namespace Ferolin::Message::Http
