#pragma once

#include "Ferolin.Kavendrel/Platform/ProcessRunner.h"

namespace Ferolin::Kavendrel::Services {

// What one run of the bridge gave: its two streams and how it ended.
using AdbCommandResult = Platform::ProcessResult;

} // namespace Ferolin::Kavendrel::Services
