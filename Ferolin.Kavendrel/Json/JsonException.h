#pragma once

#include <stdexcept>
#include <string>

namespace Ferolin::Kavendrel {

// A JSON text that does not read as the requested type, or a value that cannot be written.
class JsonException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Ferolin::Kavendrel
