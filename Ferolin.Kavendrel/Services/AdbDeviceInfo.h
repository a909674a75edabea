#pragma once

#include <QString>

namespace Ferolin::Kavendrel::Services {

// One attached headset as the bridge lists it.
struct AdbDeviceInfo {
    QString Serial;
    QString Model;
    QString Mac; // Wi-Fi MAC address; empty when not found

    friend bool operator==(const AdbDeviceInfo&, const AdbDeviceInfo&) = default;
};

} // namespace Ferolin::Kavendrel::Services
