#pragma once

#include <QString>

namespace Ferolin::Kavendrel::Services {

// What one run of the bridge gave: everything it wrote to standard output and to standard
// error, and how it ended. Callers that only read the texts may ignore the rest.
struct AdbCommandResult {
    QString Output;
    QString Error;
    bool Started = false;  // false: the bridge could not be run; Error holds the reason
    bool TimedOut = false; // the run outlived its time limit and was ended
    int ExitCode = -1;     // meaningful only when the bridge ran and exited normally

    // The bridge ran, ended by itself and reported success.
    bool Succeeded() const { return Started && !TimedOut && ExitCode == 0; }
};

} // namespace Ferolin::Kavendrel::Services
