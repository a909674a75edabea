#pragma once

#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QString>

namespace Ferolin::Kavendrel::Platform {

// One network interface as the system lists it.
struct NetworkInterfaceEntry {
    enum class Kind { Ethernet, Wifi, Other };

    QString Name; // the name the operator sees ("vEthernet (Default Switch)", "eth0")
    Kind Type = Kind::Other;
    QList<QHostAddress> Addresses; // unicast addresses in the system's order, IPv4 and IPv6
};

// What the automatic development address asks of the system: its TCP listeners, its
// network interfaces and the route it would take to the internet. Tests hand in their
// own host, so no test depends on this machine's interfaces or sends anything out.
class INetworkHost {
public:
    virtual ~INetworkHost() = default;

    // The local ports of every TCP socket of this computer in the listening state, on any
    // local address, IPv4 and IPv6; read afresh at every call. Throws std::runtime_error
    // when the system's table cannot be read.
    virtual QSet<int> ListeningTcpPorts() const = 0;

    // Every interface, in the system's order.
    virtual QList<NetworkInterfaceEntry> Interfaces() const = 0;

    // The local IPv4 address the system would send from to reach a public address. A UDP
    // socket is connected, which sends nothing: the system only chooses the route. Throws
    // std::runtime_error when there is no such route.
    virtual QHostAddress RouteProbeAddress() const = 0;
};

// The host of the running system.
INetworkHost& SystemNetworkHost();

} // namespace Ferolin::Kavendrel::Platform
