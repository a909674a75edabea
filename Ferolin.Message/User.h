/*
 * Short user profile without ids; language, mobility and gender start at zh-CN, Walk and Gernal,
 * the same defaults as in UserDataModel.
 */
#pragma once

#include "Ferolin.Message/Gender.h"
#include "Ferolin.Message/Mobility.h"
#include "Ferolin.Message/Nullable.h"

namespace Ferolin::Message {

struct User {
    Text Name = std::string();
    Text Lang = std::string("zh-CN");
    ::Ferolin::Message::Mobility Mobility = ::Ferolin::Message::Mobility::Walk;
    ::Ferolin::Message::Gender Gender = ::Ferolin::Message::Gender::Gernal;
};

} // namespace Ferolin::Message
