#pragma once

#include "Ferolin.Kavendrel/Platform/NetworkHost.h"

#include <QString>

#include <optional>

namespace Ferolin::Kavendrel::Utils {

// The free port and the local address of the automatic development-server address.
class NetHelper {
public:
    static constexpr int FirstDevPort = 8000;
    static constexpr int LastPort = 65535;
    // The addresses of the usual home and venue routers.
    static constexpr const char* PreferredPrefix = "192.168.";

    // False when any TCP listener of this computer, on any local address, uses the port
    // (and for a number that is no port); UDP and connected sockets do not count. Throws
    // std::runtime_error when the listeners cannot be read.
    static bool IsPortAvailable(int port, const Platform::INetworkHost& host = Platform::SystemNetworkHost());

    // The first port from first on that no listener uses; nothing when every port up to
    // LastPort is taken. Reads the listeners once; throws as IsPortAvailable does.
    static std::optional<int> FindAvailablePort(int first = FirstDevPort,
        const Platform::INetworkHost& host = Platform::SystemNetworkHost());

    // An IPv4 address of this computer in dotted form. Of the IPv4 addresses of its
    // Ethernet and Wi-Fi interfaces (those named with "vEthernet" skipped), in the
    // system's order, the first that begins with preferredPrefix, else the first. Without
    // such an address, or with an empty prefix, the address of the route to the internet.
    // On failure the line "Error getting IP address: " and the reason go to the console
    // and the result is empty.
    static QString GetLocalIpAddress(const QString& preferredPrefix,
        const Platform::INetworkHost& host = Platform::SystemNetworkHost());
};

} // namespace Ferolin::Kavendrel::Utils
