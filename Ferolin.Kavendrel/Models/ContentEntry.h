#pragma once

#include "Ferolin.Message/Nullable.h"

#include <cstdint>

namespace Ferolin::Kavendrel::Models {

// One entry of the stored content list: content id, content name, icon file name.
// Stored as "Item1", "Item2", "Item3".
struct ContentEntry {
    std::int32_t Item1 = 0;
    Message::Text Item2;
    Message::Text Item3;

    friend bool operator==(const ContentEntry&, const ContentEntry&) = default;
};

} // namespace Ferolin::Kavendrel::Models
