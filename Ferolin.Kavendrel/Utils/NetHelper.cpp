/*
 * Picks a TCP port and a local address from what the given host reports. The port methods read the
 * listeners at the moment of the call and reserve nothing, so another program can take the port
 * before the caller binds it. The address search gathers its candidates first and turns to the
 * route probe when there are none or no prefix is given.
 */
#include "Ferolin.Kavendrel/Utils/NetHelper.h"

#include "Ferolin.Kavendrel/Utils/Console.h"

#include <QStringList>

#include <algorithm>
#include <exception>

namespace Ferolin::Kavendrel::Utils {
using Platform::NetworkInterfaceEntry;

bool NetHelper::IsPortAvailable(int port, const Platform::INetworkHost& host)
{
    if (port < 1 || port > LastPort)
        return false;
    return !host.ListeningTcpPorts().contains(port);
}

std::optional<int> NetHelper::FindAvailablePort(int first, const Platform::INetworkHost& host)
{
    const QSet<int> taken = host.ListeningTcpPorts();
    // A first of 0 or below starts at port 1; one above LastPort skips the loop and gives nothing.
    for (int port = std::max(first, 1); port <= LastPort; ++port) {
        if (!taken.contains(port))
            return port;
    }
    return std::nullopt;
}

QString NetHelper::GetLocalIpAddress(const QString& preferredPrefix, const Platform::INetworkHost& host)
{
    try {
        QStringList candidates;
        for (const NetworkInterfaceEntry& nic : host.Interfaces()) {
            // Hyper-V's virtual switches: reachable from this computer only.
            if (nic.Name.contains(QLatin1String("vEthernet")))
                continue;
            if (nic.Type != NetworkInterfaceEntry::Kind::Ethernet && nic.Type != NetworkInterfaceEntry::Kind::Wifi)
                continue;
            for (const QHostAddress& address : nic.Addresses) {
                if (address.protocol() == QAbstractSocket::IPv4Protocol)
                    candidates.append(address.toString());
            }
        }
        if (!candidates.isEmpty() && !preferredPrefix.isEmpty()) {
            // Compared as text, so the closing dot of a prefix matters: "192.168.1" would also
            // match 192.168.10.4.
            for (const QString& candidate : candidates) {
                if (candidate.startsWith(preferredPrefix))
                    return candidate;
            }
            return candidates.first();
        }
        return host.RouteProbeAddress().toString();
    } catch (const std::exception& e) {
        Console::WriteLine(QStringLiteral("Error getting IP address: ") + QString::fromUtf8(e.what()));
    }
    return QString();
}

} // namespace Ferolin::Kavendrel::Utils
