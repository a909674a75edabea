#pragma once

#include <QString>

#include <stdexcept>

namespace Ferolin::Kavendrel::Services {

// A step of the development server's preparation that failed: its message says which and
// why, in words the operator can act on.
class DevServerException : public std::runtime_error {
public:
    explicit DevServerException(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace Ferolin::Kavendrel::Services
