/*
 * Gender as explicit 32-bit values; zero is Male, so a zeroed field does not read as Unknow.
 */
#pragma once

#include <cstdint>

namespace Ferolin::Message {

enum class Gender : std::int32_t {
    Male = 0,
    Female = 1,
    Gernal = 2,
    Unknow = 3,
};

} // namespace Ferolin::Message
