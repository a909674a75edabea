#pragma once

#include <QString>

#include <stdexcept>

namespace Ferolin::Kavendrel::Services {

// A failure that ends a deployment before its marker is written: the installation folder
// cannot be read, an expansion file names no package, the marker cannot be written.
class DeployException : public std::runtime_error {
public:
    explicit DeployException(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace Ferolin::Kavendrel::Services
