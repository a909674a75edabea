#pragma once

namespace Ferolin::Kavendrel {

enum class JsonNamingPolicy { None, CamelCase };

// How a value is written and read. The three sets the program uses come from
// AppJsonSerializerContext: the registry defaults, the file options and the wire options.
struct JsonSerializerOptions {
    JsonNamingPolicy NamingPolicy = JsonNamingPolicy::None;
    bool WriteIndented = false;
    int MaxDepth = 64;

    friend bool operator==(const JsonSerializerOptions&, const JsonSerializerOptions&) = default;
};

} // namespace Ferolin::Kavendrel
