#include "Ferolin.Message/Http/RegisterDeviceResponseMessage.h"

#include <cstdio>

namespace Ferolin::Message::Http {

std::string RegisterDeviceResponseMessage::Name() const
{
    char buffer[16];
    // %06d pads after the sign: -42 gives "-00042"; the id's digits get six places of their own.
    const long long id = Id;
    const int n = id < 0 ? std::snprintf(buffer, sizeof buffer, "X-%06lld", -id)
                         : std::snprintf(buffer, sizeof buffer, "X%06lld", id);
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace Ferolin::Message::Http
