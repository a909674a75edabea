#pragma once

#include "Ferolin.Message/DateTime.h"

#include <string>
#include <string_view>

// The text forms of the contract's scalar values, shared by the writer and the reader.
namespace Ferolin::Kavendrel::JsonFormat {

// The camel-case form of a declared member name ("ID" -> "id", "WinUI" -> "winUI").
std::string ToCamelCase(std::string_view name);

// Appends text as a JSON string literal, quotes included, with the contract's escaping.
void AppendEscapedString(std::string& out, std::string_view utf8);

// Shortest text that reads back as the same float, an integral value without point or
// exponent; throws JsonException when not finite.
void AppendFloat(std::string& out, float value);

// ISO 8601 extended form: fraction without trailing zeros, then nothing, "Z" or the offset.
void AppendDateTime(std::string& out, const Message::DateTime& value);
// The constant form [-][d.]hh:mm:ss[.fffffff].
void AppendTimeSpan(std::string& out, const Message::TimeSpan& value);

bool ParseDateTime(std::string_view text, Message::DateTime& out);
bool ParseTimeSpan(std::string_view text, Message::TimeSpan& out);
bool ParseFloat(std::string_view text, float& out);

} // namespace Ferolin::Kavendrel::JsonFormat
