#pragma once

#include <QString>

namespace Ferolin::Kavendrel::Platform {

// The headset's shell: "adb shell" joins its arguments with spaces and the headset's
// shell parses the result again, so a value placed there must be quoted for that shell.
class DeviceShell {
public:
    // The value as one single-quoted word: nothing inside is expanded or run, and a
    // single quote in the value is written as '\''.
    static QString Quote(const QString& value);
};

} // namespace Ferolin::Kavendrel::Platform
