#pragma once

#include <stdexcept>
#include <string>

namespace Ferolin::Kavendrel::Services {

// A back-end call that did not complete: no connection, a time-out, an invalid address,
// an answer too large or unreadable. Kind names the class of failure.
class HttpServiceException : public std::runtime_error {
public:
    HttpServiceException(std::string kind, const std::string& message)
        : std::runtime_error(message)
        , m_kind(std::move(kind))
    {
    }
    const std::string& Kind() const { return m_kind; }

private:
    std::string m_kind;
};

} // namespace Ferolin::Kavendrel::Services
