#pragma once

#include "Ferolin.Message/Nullable.h"
#include "Ferolin.Message/User.h"

#include <cstdint>

namespace Ferolin::Kavendrel::Models {

// The group of users sent to the user service when a team is created.
struct Team {
    Message::List<Message::Ref<Message::User>> Users = std::vector<Message::Ref<Message::User>>();
    std::int32_t ContentId = 1;
};

} // namespace Ferolin::Kavendrel::Models
