#pragma once

#include "Ferolin.Message/Nullable.h"

namespace Ferolin::Kavendrel::Models {

// The answer of the liveness query; its one member travels as "time".
struct AliveData {
    Message::Text Time = std::string();
};

} // namespace Ferolin::Kavendrel::Models
