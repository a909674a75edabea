#pragma once

#include <QString>

namespace Ferolin::Kavendrel::Platform {

// The bridge executable the program runs for every headset command. On Windows the copy
// shipped beside the program; on Linux that layout when present, else the system's adb.
// Relative paths are resolved against the working directory when the bridge is started.
QString AdbPath();

} // namespace Ferolin::Kavendrel::Platform
