#pragma once

#include "Ferolin.ApkReader/ApkReaderException.h"

namespace Ferolin::ApkReader::Utils {

// A ZIP archive that cannot be opened, read or extracted.
class ZipException : public ApkReaderException {
public:
    using ApkReaderException::ApkReaderException;
};

} // namespace Ferolin::ApkReader::Utils
