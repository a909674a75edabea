#pragma once

#include <QString>

#include <functional>

namespace Ferolin::Kavendrel::Services {

// Where a long operation writes its progress, one whole line at a time: the console in the
// headless mode, a page's log in the window. It is called on the thread that runs the
// operation (a worker, for a deployment), so a sink of the window posts each line to the
// window's thread.
using ProgressSink = std::function<void(const QString& line)>;

// The program's console (Utils::Console).
ProgressSink ConsoleProgress();

} // namespace Ferolin::Kavendrel::Services
