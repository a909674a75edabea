/*
 * Converts tick counts to calendar fields and back, and UTC to local time. Dates pass through a
 * day number counted from 0001-01-01, which daysFromCivil builds for FromParts and civilFromDays
 * undoes for ToParts. The zone offset comes from the C library: offsetAtUtc compares its local
 * clock with UTC at one instant, and both LocalOffsetTicks and ToLocalTime build on that.
 */
#include "Ferolin.Message/DateTime.h"

#include <ctime>

namespace Ferolin::Message {
namespace {

constexpr std::int64_t UnixEpochTicks = 719'162LL * DateTime::TicksPerDay; // 1970-01-01

// Days since 0001-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm, shifted).
std::int64_t daysFromCivil(int y, int m, int d)
{
    // Years start in March here, so January and February belong to the year before and a leap day
    // comes last.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March as 0, so January 1 is (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + static_cast<std::int64_t>(doe) - 306; // 0001-03-01 based -> 0001-01-01
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 306;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const unsigned doe = static_cast<unsigned>(z - era * 146'097);
    // Takes out the leap days before dividing. On the last day of an era, 146096, this is (146096
    // - 100 + 4 - 1) / 365 = 399; without the last term it would be 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Offset of local time from UTC at the given UTC instant, in seconds.
std::int64_t offsetAtUtc(std::time_t t)
{
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // Read the local wall clock back as if it were UTC: the difference is the offset.
    const std::int64_t days = daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const std::int64_t wall = days * 86'400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const std::int64_t utc = UnixEpochTicks / DateTime::TicksPerSecond + static_cast<std::int64_t>(t);
    return wall - utc;
}

std::time_t toTimeT(std::int64_t ticks)
{
    return static_cast<std::time_t>((ticks - UnixEpochTicks) / DateTime::TicksPerSecond);
}

} // namespace

bool DateTime::FromParts(const Parts& p, DateTimeKind kind, DateTime& out)
{
    // The month is checked before daysInMonth uses it as a table index. On failure out stays
    // unchanged.
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1
        || p.day > daysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0
        || p.minute > 59 || p.second < 0 || p.second > 59 || p.fraction < 0
        || p.fraction >= TicksPerSecond)
        return false;
    out.Ticks = daysFromCivil(p.year, p.month, p.day) * TicksPerDay
        + (p.hour * 3600LL + p.minute * 60LL + p.second) * TicksPerSecond + p.fraction;
    out.Kind = kind;
    return true;
}

DateTime::Parts DateTime::ToParts() const
{
    Parts p{};
    const std::int64_t days = Ticks / TicksPerDay;
    std::int64_t rest = Ticks % TicksPerDay;
    civilFromDays(days, p.year, p.month, p.day);
    p.hour = static_cast<int>(rest / (3600 * TicksPerSecond));
    rest %= 3600 * TicksPerSecond;
    p.minute = static_cast<int>(rest / (60 * TicksPerSecond));
    rest %= 60 * TicksPerSecond;
    p.second = static_cast<int>(rest / TicksPerSecond);
    p.fraction = rest % TicksPerSecond;
    return p;
}

DateTime DateTime::UtcNow()
{
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    // One tick is 100 ns, hence the division.
    return {UnixEpochTicks + ts.tv_sec * TicksPerSecond + ts.tv_nsec / 100, DateTimeKind::Utc};
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

std::int64_t DateTime::LocalOffsetTicks() const
{
    if (Kind == DateTimeKind::Utc)
        return 0;
    // Find the UTC instant whose local wall clock is this value; two rounds settle
    // the guess across a change of the zone's offset.
    std::int64_t offset = offsetAtUtc(toTimeT(Ticks));
    // In a zone two hours ahead, a 12:00 wall clock is first looked up at 12:00 UTC, then at 10:00
    // UTC, its real instant.
    offset = offsetAtUtc(toTimeT(Ticks - offset * TicksPerSecond));
    return offset * TicksPerSecond;
}

DateTime DateTime::ToLocalTime() const
{
    if (Kind == DateTimeKind::Local)
        return *this;
    std::int64_t local = Ticks + offsetAtUtc(toTimeT(Ticks)) * TicksPerSecond;
    // Near either end of the range the offset can push the value outside years 1 to 9999, so it is
    // held at the limit.
    if (local < 0)
        local = 0;
    if (local > MaxTicks)
        local = MaxTicks;
    return {local, DateTimeKind::Local};
}

} // namespace Ferolin::Message
