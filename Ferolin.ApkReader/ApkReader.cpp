#include "Ferolin.ApkReader/ApkReader.h"

namespace Ferolin::ApkReader {

ApkInfo ApkReader::Read(const QString&)
{
    throw ApkReaderException("the package reader is not built yet");
}

} // namespace Ferolin::ApkReader
