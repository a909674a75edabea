#pragma once

#include <QString>

#include <stdexcept>

namespace Ferolin::ApkReader {

// The package reader's own failure: a file that is missing, broken, truncated or hostile.
class ApkReaderException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit ApkReaderException(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace Ferolin::ApkReader
