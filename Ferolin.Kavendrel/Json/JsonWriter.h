#pragma once

#include "Ferolin.Kavendrel/Json/JsonException.h"
#include "Ferolin.Kavendrel/Json/JsonFormat.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Ferolin::Kavendrel {

// Writes JSON tokens into a string: compact for the wire, or indented by two spaces with
// CR LF between lines for files, without a line break after the last token.
class JsonWriter {
public:
    explicit JsonWriter(bool indented, int maxDepth = 64)
        : m_indented(indented)
        , m_maxDepth(maxDepth)
    {
    }

    void StartObject() { startContainer('{'); }
    void EndObject() { endContainer('}'); }
    void StartArray() { startContainer('['); }
    void EndArray() { endContainer(']'); }

    // A member name already quoted and escaped.
    void PropertyName(std::string_view encodedName)
    {
        beforeToken();
        m_out.append(encodedName);
        m_out.push_back(':');
        if (m_indented)
            m_out.push_back(' ');
        m_afterName = true;
    }

    void Null() { beforeToken(), m_out.append("null", 4); }
    void Bool(bool v) { beforeToken(), v ? m_out.append("true", 4) : m_out.append("false", 5); }
    void Int(std::int64_t v)
    {
        beforeToken();
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        m_out.append(buf, res.ptr);
    }
    void Float(float v) { beforeToken(), JsonFormat::AppendFloat(m_out, v); }
    void String(std::string_view utf8) { beforeToken(), JsonFormat::AppendEscapedString(m_out, utf8); }
    void DateTime(const Message::DateTime& v)
    {
        beforeToken();
        m_out.push_back('"');
        JsonFormat::AppendDateTime(m_out, v);
        m_out.push_back('"');
    }
    void TimeSpan(const Message::TimeSpan& v)
    {
        beforeToken();
        m_out.push_back('"');
        JsonFormat::AppendTimeSpan(m_out, v);
        m_out.push_back('"');
    }

    std::string& Text() { return m_out; }

private:
    void newLine()
    {
        m_out.append("\r\n", 2);
        m_out.append(2 * m_hasItems.size(), ' ');
    }

    // The comma and, when indented, the line break in front of a member or element.
    void beforeToken()
    {
        if (m_afterName) {
            m_afterName = false;
            return;
        }
        if (m_hasItems.empty())
            return;
        if (m_hasItems.back())
            m_out.push_back(',');
        m_hasItems.back() = true;
        if (m_indented)
            newLine();
    }

    void startContainer(char open)
    {
        beforeToken();
        if (static_cast<int>(m_hasItems.size()) >= m_maxDepth)
            throw JsonException("The value nests deeper than " + std::to_string(m_maxDepth) + " levels.");
        m_out.push_back(open);
        m_hasItems.push_back(false);
    }

    void endContainer(char close)
    {
        const bool hadItems = m_hasItems.back();
        m_hasItems.pop_back();
        if (hadItems && m_indented)
            newLine();
        m_out.push_back(close);
    }

    std::string m_out;
    std::vector<bool> m_hasItems; // per open container: has it a member or element yet
    bool m_afterName = false;
    bool m_indented;
    int m_maxDepth;
};

} // namespace Ferolin::Kavendrel
