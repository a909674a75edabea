/*
 * Holds the parts of the JSON reader that depend on no member type: the skip slot, the number
 * conversions and the Reader's run, nesting and error handling. Run hands the text to nlohmann's
 * SAX parser, which calls back into the Reader for each token; a callback that returns false stops
 * the parse. By then fail or parse_error has left its message in m_error, which Run throws.
 */
#include "Ferolin.Kavendrel/Json/JsonContract.h"

namespace Ferolin::Kavendrel::Json {
namespace {

// Swallows an object or array of any shape: Next gives the skip slot again, so nested containers
// get a SkipFrame of their own and still count towards the depth limit.
struct SkipFrame final : Frame {
    bool Key(std::string&) override { return true; }
    Slot Next() override { return SkipSlot(); }
    void AppendPath(std::string&) const override {}
};

bool acceptNull(void*) { return true; }
bool acceptBool(void*, bool) { return true; }
bool acceptNumber(void*, const NumberToken&) { return true; }
bool acceptString(void*, std::string&) { return true; }
std::unique_ptr<Frame> skipContainer(void*, Reader&) { return std::make_unique<SkipFrame>(); }

constexpr SlotOps SkipOps{"skipped value", acceptNull, acceptBool, acceptNumber, acceptString, skipContainer, skipContainer};

} // namespace

const Slot& SkipSlot()
{
    static const Slot slot{nullptr, &SkipOps};
    return slot;
}

bool ReadInt32(const NumberToken& n, std::int32_t& out)
{
    switch (n.kind) {
    case NumberToken::Integer:
        // nlohmann reports negative integers here and the others as Unsigned, so 2147483648 is
        // turned down by the Unsigned case.
        if (n.i < std::numeric_limits<std::int32_t>::min() || n.i > std::numeric_limits<std::int32_t>::max())
            return false;
        out = static_cast<std::int32_t>(n.i);
        return true;
    case NumberToken::Unsigned:
        if (n.u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        out = static_cast<std::int32_t>(n.u);
        return true;
    case NumberToken::Float:
        return false; // an integer member takes integral literals only
    }
    return false;
}

bool ReadFloat(const NumberToken& n, float& out)
{
    switch (n.kind) {
    case NumberToken::Integer:
        // Integers beyond 2^24 may lose digits: 16777217 has no exact float.
        out = static_cast<float>(n.i);
        return true;
    case NumberToken::Unsigned:
        out = static_cast<float>(n.u);
        return true;
    case NumberToken::Float:
        return JsonFormat::ParseFloat(n.text, out);
    }
    return false;
}

void Reader::Run(std::string_view text)
{
    // The tokeniser takes a NUL byte for the end of the text, so "{...}\0{...}" would read as
    // its first value. No JSON text holds a raw NUL (inside a string it must be escaped).
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        throw JsonException("The text is not valid JSON at byte " + std::to_string(nul + 1) + ": a NUL byte.");
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), this, nlohmann::json::input_format_t::json,
        /*strict=*/true, /*ignore_comments=*/false);
    if (!ok)
        throw JsonException(m_error.empty() ? std::string("The text is not valid JSON.") : m_error);
}

bool Reader::open(bool object)
{
    // Checked before target() and before the new frame is pushed: with a limit of 2, "[[" passes
    // and a third "[" fails.
    if (static_cast<int>(m_frames.size()) >= m_maxDepth)
        return fail("The JSON nests deeper than " + std::to_string(m_maxDepth) + " levels.");
    m_current = target();
    auto frame = object ? m_current.Ops->StartObject(m_current.Target, *this)
                        : m_current.Ops->StartArray(m_current.Target, *this);
    if (!frame)
        return mismatch();
    m_frames.push_back(std::move(frame));
    return true;
}

bool Reader::mismatch()
{
    return fail(std::string("The JSON value could not be read as ") + m_current.Ops->TypeName + ".");
}

bool Reader::fail(std::string message)
{
    // The path runs from the outermost frame inwards, each frame adding its step if it has one, as
    // in "$.Items[2]".
    std::string path = "$";
    for (const auto& frame : m_frames)
        frame->AppendPath(path);
    m_error = std::move(message) + " Path: " + path;
    return false;
}

bool Reader::parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex)
{
    // Drop nlohmann's "[json.exception.parse_error.101] " tag; keep its description.
    std::string what = ex.what();
    // rfind at position 0 tests only the start of the message, so a bracket further on is left
    // alone.
    if (const auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
        what.erase(0, close + 2);
    m_error = "The text is not valid JSON at byte " + std::to_string(position) + ": " + what;
    return false;
}

} // namespace Ferolin::Kavendrel::Json
