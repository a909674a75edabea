#pragma once

namespace Ferolin::Message {

// Three 32-bit float components; a value, so it never holds "no value".
struct Vector3 {
    float X = 0;
    float Y = 0;
    float Z = 0;

    friend bool operator==(const Vector3&, const Vector3&) = default;
};

} // namespace Ferolin::Message
