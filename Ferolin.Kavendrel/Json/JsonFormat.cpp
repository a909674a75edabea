/*
 * Turns scalar values into their JSON text and back, and member names into camel case. The Append
 * functions add to the end of the caller's string and keep no state of their own; only the string
 * form brings its quotes, so the caller of the date and time forms adds them. ParseDateTime and
 * ParseTimeSpan move one position through the text with small readers that advance on success. The
 * Parse functions report bad input by returning false and accept a text only when it is used up to
 * its last character.
 */
#include "Ferolin.Kavendrel/Json/JsonFormat.h"

#include "Ferolin.Kavendrel/Json/JsonException.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace Ferolin::Kavendrel::JsonFormat {
using Message::DateTime;
using Message::DateTimeKind;
using Message::TimeSpan;

namespace {

bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }
char lowerAscii(char c) { return isUpperAscii(c) ? static_cast<char>(c - 'A' + 'a') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr char Hex[] = "0123456789ABCDEF";

// 0: written as is; 1: \u escape; any other value: the letter after a backslash.
constexpr auto EscapeTable = [] {
    struct Table {
        char v[128];
    } t{};
    for (int c = 0; c < 0x20; ++c)
        t.v[c] = 1;
    t.v['\b'] = 'b';
    t.v['\t'] = 't';
    t.v['\n'] = 'n';
    t.v['\f'] = 'f';
    t.v['\r'] = 'r';
    t.v['\\'] = '\\';
    for (char c : {'"', '&', '\'', '+', '<', '>', '`'})
        t.v[static_cast<unsigned char>(c)] = 1;
    t.v[0x7F] = 1;
    return t;
}();

// Writes four hex digits from the low 16 bits and drops higher ones, so a character beyond U+FFFF
// must be split into two surrogates first.
void appendUnicodeEscape(std::string& out, std::uint32_t unit)
{
    const char buf[6] = {'\\', 'u', Hex[(unit >> 12) & 0xF], Hex[(unit >> 8) & 0xF], Hex[(unit >> 4) & 0xF],
        Hex[unit & 0xF]};
    out.append(buf, 6);
}

// Decodes one UTF-8 sequence at text[i]; an ill-formed one reads as U+FFFD and one byte.
std::uint32_t decodeUtf8(std::string_view text, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    int len = 0;
    std::uint32_t cp = 0;
    // The first byte gives the length and the top bits, and each later byte adds six more: E2 82
    // AC starts with 2, becomes 0x82 and ends as 0x20AC. C0 and C1 could only begin overlong
    // two-byte forms, so leaving them out here is why the later overlong test covers just three
    // and four bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + len > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the first byte is skipped, because the byte that broke the sequence may itself
            // start a good character.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

// Expects 0 to 99; a negative or larger value would give characters that are not digits.
void appendTwo(std::string& out, int v)
{
    out.push_back(static_cast<char>('0' + v / 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

// The fraction counts units of 100 ns, 0 to 9999999, and is filled in from the right so that
// leading zeros survive: 1200 becomes .0001200, or .00012 when trimmed. A trimmed zero would leave
// a bare point, so callers skip a zero fraction.
void appendFraction7(std::string& out, std::int64_t fraction, bool trimZeros)
{
    char digits[7];
    for (int k = 6; k >= 0; --k) {
        digits[k] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    int n = 7;
    if (trimZeros)
        while (n > 0 && digits[n - 1] == '0')
            --n;
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(n));
}

// Reads exactly `count` digits at text[pos].
bool readDigits(std::string_view text, std::size_t& pos, int count, int& value)
{
    // On failure pos stays where it was, but value may already hold part of the number, so it
    // counts only when the result is true.
    if (pos + static_cast<std::size_t>(count) > text.size())
        return false;
    value = 0;
    for (int k = 0; k < count; ++k) {
        const char c = text[pos + static_cast<std::size_t>(k)];
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(count);
    return true;
}

// Moves on only when the character matches, which lets the parsers use it both to demand a
// separator and to test for an optional part.
bool consume(std::string_view text, std::size_t& pos, char c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

std::string ToCamelCase(std::string_view name)
{
    std::string result(name);
    if (result.empty() || !isUpperAscii(result[0]))
        return result;
    // Lowers the leading run of capitals up to the start of the next word: "XMLFile" gives
    // "xmlFile", with F kept because i follows it. A digit counts as not upper-case, so "ID3"
    // gives "iD3". Before a space the last capital is lowered as well, so "AB C" gives "ab C".
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (i == 1 && !isUpperAscii(result[i]))
            break;
        const bool hasNext = i + 1 < result.size();
        // A capital followed by a lower-case letter starts the next word: keep it.
        if (i > 0 && hasNext && !isUpperAscii(result[i + 1])) {
            if (result[i + 1] == ' ')
                result[i] = lowerAscii(result[i]);
            break;
        }
        result[i] = lowerAscii(result[i]);
    }
    return result;
}

void AppendEscapedString(std::string& out, std::string_view text)
{
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // Runs of plain characters are copied in one go.
            std::size_t j = i;
            while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80
                && EscapeTable.v[static_cast<unsigned char>(text[j])] == 0)
                ++j;
            if (j > i) {
                out.append(text.data() + i, j - i);
                i = j;
                continue;
            }
            const char e = EscapeTable.v[c];
            if (e == 1) {
                appendUnicodeEscape(out, c);
            } else {
                out.push_back('\\');
                out.push_back(e);
            }
            ++i;
            continue;
        }
        const std::uint32_t cp = decodeUtf8(text, i);
        if (cp >= 0x10000) {
            const std::uint32_t v = cp - 0x10000;
            appendUnicodeEscape(out, 0xD800 + (v >> 10));
            appendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
            appendUnicodeEscape(out, cp);
        }
    }
    out.push_back('"');
}

void AppendFloat(std::string& out, float value)
{
    // Must come before the conversion, since to_chars would write "inf" or "nan", which JSON has
    // no form for.
    if (!std::isfinite(value))
        throw JsonException("A float that is not finite cannot be written as JSON.");
    // An integral value goes out as its plain digits: the shortest form alone would write
    // 100000 as "1e+05". The fixed form of an integral float is its exact integer, which
    // reads back as the same float and needs at most 39 digits and a sign.
    char buf[64];
    const auto res = std::trunc(value) == value ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                                                : std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void AppendDateTime(std::string& out, const DateTime& value)
{
    const DateTime::Parts p = value.ToParts();
    char buf[20];
    // Written apart from the other parts because the year needs four places: 33 gives two digits,
    // and two zeros go in front to make 0033.
    const auto res = std::to_chars(buf, buf + 4, p.year);
    const std::size_t yearDigits = static_cast<std::size_t>(res.ptr - buf);
    out.append(4 - yearDigits, '0');
    out.append(buf, yearDigits);
    out.push_back('-');
    appendTwo(out, p.month);
    out.push_back('-');
    appendTwo(out, p.day);
    out.push_back('T');
    appendTwo(out, p.hour);
    out.push_back(':');
    appendTwo(out, p.minute);
    out.push_back(':');
    appendTwo(out, p.second);
    if (p.fraction != 0)
        appendFraction7(out, p.fraction, true);
    switch (value.Kind) {
    case DateTimeKind::Unspecified:
        break;
    case DateTimeKind::Utc:
        out.push_back('Z');
        break;
    case DateTimeKind::Local: {
        std::int64_t minutes = value.LocalOffsetTicks() / TimeSpan::TicksPerMinute;
        // The sign is taken before the value is made positive, as appendTwo cannot take negative
        // parts. For -30 minutes the hours are 0, and without this order the sign would be lost
        // from -00:30.
        out.push_back(minutes < 0 ? '-' : '+');
        if (minutes < 0)
            minutes = -minutes;
        appendTwo(out, static_cast<int>(minutes / 60));
        out.push_back(':');
        appendTwo(out, static_cast<int>(minutes % 60));
        break;
    }
    }
}

void AppendTimeSpan(std::string& out, const TimeSpan& value)
{
    std::uint64_t ticks = static_cast<std::uint64_t>(value.Ticks);
    if (value.Ticks < 0) {
        out.push_back('-');
        ticks = ~ticks + 1; // magnitude, also for the most negative value
    }
    // Each remainder feeds the next smaller unit, so hours stay below 24 and the rest below 60. A
    // day and a half gives 1.12:00:00.
    const std::uint64_t days = ticks / TimeSpan::TicksPerDay;
    std::uint64_t rest = ticks % TimeSpan::TicksPerDay;
    if (days != 0) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, days);
        out.append(buf, res.ptr);
        out.push_back('.');
    }
    appendTwo(out, static_cast<int>(rest / TimeSpan::TicksPerHour));
    rest %= TimeSpan::TicksPerHour;
    out.push_back(':');
    appendTwo(out, static_cast<int>(rest / TimeSpan::TicksPerMinute));
    rest %= TimeSpan::TicksPerMinute;
    out.push_back(':');
    appendTwo(out, static_cast<int>(rest / TimeSpan::TicksPerSecond));
    rest %= TimeSpan::TicksPerSecond;
    // All seven digits are kept here, unlike in a date: half a second is written as .5000000.
    if (rest != 0)
        appendFraction7(out, static_cast<std::int64_t>(rest), false);
}

bool ParseDateTime(std::string_view text, DateTime& out)
{
    std::size_t pos = 0;
    DateTime::Parts p{};
    p.year = p.month = p.day = 0;
    if (!readDigits(text, pos, 4, p.year) || !consume(text, pos, '-') || !readDigits(text, pos, 2, p.month)
        || !consume(text, pos, '-') || !readDigits(text, pos, 2, p.day))
        return false;
    // A date alone is midnight, since the time parts are still zero. readDigits checks digits and
    // not ranges, so a month such as 13 gets this far and is left to FromParts.
    if (pos == text.size())
        return DateTime::FromParts(p, DateTimeKind::Unspecified, out);

    if (!consume(text, pos, 'T') || !readDigits(text, pos, 2, p.hour) || !consume(text, pos, ':')
        || !readDigits(text, pos, 2, p.minute))
        return false;
    if (consume(text, pos, ':')) {
        if (!readDigits(text, pos, 2, p.second))
            return false;
        if (consume(text, pos, '.')) {
            // Up to sixteen digits; what lies beyond 100 ns is dropped.
            int digits = 0;
            while (pos < text.size() && isDigit(text[pos])) {
                if (++digits > 16)
                    return false;
                if (digits <= 7)
                    p.fraction = p.fraction * 10 + (text[pos] - '0');
                ++pos;
            }
            if (digits == 0)
                return false;
            // Scales a short fraction to 100 ns units: ".5" is read as 5 and multiplied six times
            // by ten to 5000000.
            for (int k = digits; k < 7; ++k)
                p.fraction *= 10;
        }
    }

    if (pos == text.size())
        return DateTime::FromParts(p, DateTimeKind::Unspecified, out);
    if (consume(text, pos, 'Z'))
        return pos == text.size() && DateTime::FromParts(p, DateTimeKind::Utc, out);

    // There is a character to read here, because the end of the text was handled above.
    const char sign = text[pos];
    if (sign != '+' && sign != '-')
        return false;
    ++pos;
    int offHours = 0, offMinutes = 0;
    if (!readDigits(text, pos, 2, offHours))
        return false;
    // The minutes are optional, so "+05" passes, but a colon must be followed by two digits.
    if (consume(text, pos, ':') && !readDigits(text, pos, 2, offMinutes))
        return false;
    if (pos != text.size() || offHours > 14 || offMinutes > 59)
        return false;
    DateTime wall;
    if (!DateTime::FromParts(p, DateTimeKind::Unspecified, wall))
        return false;
    // The text holds the time on the clock at that offset, so subtracting gives UTC: 12:00+02:00
    // is 10:00 UTC. The offset itself is not kept, only the moment.
    const std::int64_t offset = (offHours * 60LL + offMinutes) * TimeSpan::TicksPerMinute * (sign == '-' ? -1 : 1);
    const std::int64_t utc = wall.Ticks - offset;
    // A time near either end of the range can leave it once the offset is applied.
    if (utc < 0 || utc > DateTime::MaxTicks)
        return false;
    out = DateTime{utc, DateTimeKind::Utc}.ToLocalTime();
    return true;
}

bool ParseTimeSpan(std::string_view text, TimeSpan& out)
{
    std::size_t pos = 0;
    const bool negative = consume(text, pos, '-');
    if (pos >= text.size() || !isDigit(text[pos]))
        return false;

    // One run of digits; false when there is none or it is far too long for any component.
    auto number = [&](std::uint64_t& value, int& digits) {
        // The limit of ten digits keeps the value far below what 64 bits hold, so the sum cannot
        // wrap around.
        value = 0;
        digits = 0;
        while (pos < text.size() && isDigit(text[pos])) {
            if (++digits > 10)
                return false;
            value = value * 10 + static_cast<std::uint64_t>(text[pos] - '0');
            ++pos;
        }
        return digits > 0;
    };

    std::uint64_t first = 0;
    int digits = 0;
    if (!number(first, digits))
        return false;

    // What follows the first number decides its meaning: "5" is five days, "5:00" is five hours
    // and "1.12:00" is one day and twelve hours. Hours never come without minutes, so "1.12"
    // fails.
    std::uint64_t days = 0, hours = 0, minutes = 0, seconds = 0, fraction = 0;
    if (pos == text.size()) {
        days = first; // days alone
    } else {
        if (text[pos] == '.') {
            ++pos;
            days = first;
            if (!number(hours, digits))
                return false;
        } else {
            hours = first;
        }
        if (!consume(text, pos, ':') || !number(minutes, digits))
            return false;
        if (consume(text, pos, ':')) {
            if (!number(seconds, digits))
                return false;
            if (consume(text, pos, '.')) {
                if (!number(fraction, digits) || digits > 7)
                    return false;
                for (int k = digits; k < 7; ++k)
                    fraction *= 10;
            }
        }
        if (pos != text.size())
            return false;
    }
    // A component does not carry over, so "24:00" is refused and not read as one day. The limit on
    // days also keeps the unsigned sum below from wrapping.
    if (hours > 23 || minutes > 59 || seconds > 59 || days > 10'675'199)
        return false;
    const std::uint64_t magnitude = days * TimeSpan::TicksPerDay + hours * TimeSpan::TicksPerHour
        + minutes * TimeSpan::TicksPerMinute + seconds * TimeSpan::TicksPerSecond + fraction;
    // Still needed after the limit on days: 10675199 days leave room for just 02:48:05.4775807
    // more. It also means that the negation below cannot overflow.
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    out.Ticks = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

bool ParseFloat(std::string_view text, float& out)
{
    const char* end = text.data() + text.size();
    float value = 0;
    auto res = std::from_chars(text.data(), end, value);
    if (res.ec == std::errc::result_out_of_range) {
        // A value too small for a float reads as zero; one too large fails below.
        double wide = 0;
        // The text is read again as a double, and res then describes this second reading. "1e-50"
        // is out of range for a float but not for a double, and the cast turns it into 0.
        res = std::from_chars(text.data(), end, wide);
        value = static_cast<float>(wide);
    }
    // from_chars stops at the first character it cannot use and also accepts "inf" and "nan", so
    // both the end and the value are checked.
    if (res.ec != std::errc() || res.ptr != end || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

} // namespace Ferolin::Kavendrel::JsonFormat
