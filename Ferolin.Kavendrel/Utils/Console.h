#pragma once

#include <QString>

#include <functional>

namespace Ferolin::Kavendrel::Utils {

// The program's diagnostic lines on standard output, in UTF-8. Safe from any thread;
// each line is written whole and flushed at once, so a reader of a pipe sees it as it is
// written. Tests may capture the lines instead.
class Console {
public:
    static void WriteLine(const QString& line);
    static void Flush();

    using Sink = std::function<void(const QString& line)>;
    // Routes every line to sink instead of standard output; an empty sink restores it.
    static void SetSink(Sink sink);
};

} // namespace Ferolin::Kavendrel::Utils
