#pragma once

#include "Ferolin.Message/Http/BaseResponseMessage.h"
#include "Ferolin.Message/Nullable.h"

#include <cstdint>
#include <string>

namespace Ferolin::Message::Http {

struct RegisterDeviceResponseMessage : BaseResponseMessage {
    std::int32_t Id = 0;
    Text Key = std::string();

    // "X" and Id with at least six digits; follows Id, never stored.
    std::string Name() const;
};

} // namespace Ferolin::Message::Http
