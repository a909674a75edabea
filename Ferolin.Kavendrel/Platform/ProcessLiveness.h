#pragma once

#include <QtGlobal>

namespace Ferolin::Kavendrel::Platform {

// True while a process with this id runs on this machine. A process that exists but may
// not be inspected counts as running: the answer errs towards leaving its files alone.
bool IsProcessRunning(qint64 processId);

} // namespace Ferolin::Kavendrel::Platform
