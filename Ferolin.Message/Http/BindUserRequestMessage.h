/*
 * Request body that carries one device record, which starts as a default record, not null.
 */
#pragma once

#include "Ferolin.Message/Http/BaseRequestMessage.h"
#include "Ferolin.Message/Models/DeviceBaseModel.h"

namespace Ferolin::Message::Http {

struct BindUserRequestMessage : BaseRequestMessage {
    // Building this message also reads the clock, through the OfflineTime default of
    // DeviceBaseModel.
    Ref<Models::DeviceBaseModel> Device = Models::DeviceBaseModel();
};

} // namespace Ferolin::Message::Http
