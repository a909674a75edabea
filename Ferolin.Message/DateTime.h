#pragma once

#include <cstdint>

namespace Ferolin::Message {

enum class DateTimeKind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

// A calendar date and time counted in 100-ns ticks from 0001-01-01 00:00:00,
// with the kind that tells how to read it: no zone, UTC, or the machine's local time.
// The "unspecified" kind is why this is not QDateTime.
struct DateTime {
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerDay = 86'400 * TicksPerSecond;
    static constexpr std::int64_t MaxTicks = 3'652'059 * TicksPerDay - 1; // 9999-12-31 23:59:59.9999999

    std::int64_t Ticks = 0;
    DateTimeKind Kind = DateTimeKind::Unspecified;

    struct Parts {
        int year, month, day, hour, minute, second;
        std::int64_t fraction; // ticks below one second, 0..9'999'999
    };

    // False when the parts do not name a valid date and time of years 1 to 9999.
    static bool FromParts(const Parts& parts, DateTimeKind kind, DateTime& out);
    Parts ToParts() const;

    static DateTime Now();    // local kind
    static DateTime UtcNow(); // UTC kind

    // The offset of local time from UTC, in ticks, that applies at this date-time:
    // 0 for UTC, the zone's offset at that wall-clock time for local and unspecified.
    std::int64_t LocalOffsetTicks() const;

    // The same instant as a local date-time; an unspecified one is taken as UTC.
    DateTime ToLocalTime() const;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A signed duration in 100-ns ticks.
struct TimeSpan {
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

    std::int64_t Ticks = 0;

    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

} // namespace Ferolin::Message
