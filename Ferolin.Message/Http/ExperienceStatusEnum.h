/*
 * Experience states as 32-bit numbers; Fail (2) sits between Start (1) and End (4), so numeric
 * order is not progress.
 */
#pragma once

#include <cstdint>

namespace Ferolin::Message::Http {

enum class ExperienceStatusEnum : std::int32_t {
    UnStart = 0,
    Start = 1,
    Fail = 2,
    Change = 3,
    End = 4,
    Exception = 5,
};

} // namespace Ferolin::Message::Http
