/*
 * Adds a user record to the common Result and Msg; it starts as a default record, not null.
 */
#pragma once

#include "Ferolin.Message/Http/BaseResponseMessage.h"
#include "Ferolin.Message/Models/UserDataModel.h"

namespace Ferolin::Message::Http {

struct BindUserResponseMessage : BaseResponseMessage {
    Ref<Models::UserDataModel> User = Models::UserDataModel();
};

} // namespace Ferolin::Message::Http
