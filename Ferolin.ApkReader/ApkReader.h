#pragma once

#include "Ferolin.ApkReader/ApkInfo.h"

#include <QString>

#include <stdexcept>

namespace Ferolin::ApkReader {

class ApkReaderException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ApkReader {
public:
    // The summary of the package file at path; throws on any failure.
    ApkInfo Read(const QString& path);
};

} // namespace Ferolin::ApkReader
