#pragma once

#include "Ferolin.Kavendrel/Platform/NetworkHost.h"

#include <QHostAddress>
#include <QString>

#include <initializer_list>
#include <stdexcept>

namespace KavendrelTest {

// Listeners, interfaces and the route as a test states them; the route probe only counts,
// so nothing is ever sent out.
class FakeNetworkHost final : public Ferolin::Kavendrel::Platform::INetworkHost {
public:
    QSet<int> listeners;
    QList<Ferolin::Kavendrel::Platform::NetworkInterfaceEntry> interfaces;
    QString route; // empty: the probe fails
    mutable int probes = 0;

    QSet<int> ListeningTcpPorts() const override { return listeners; }
    QList<Ferolin::Kavendrel::Platform::NetworkInterfaceEntry> Interfaces() const override { return interfaces; }
    QHostAddress RouteProbeAddress() const override
    {
        ++probes;
        if (route.isEmpty())
            throw std::runtime_error("Network is unreachable");
        return QHostAddress(route);
    }

    static Ferolin::Kavendrel::Platform::NetworkInterfaceEntry Nic(const char* name,
        Ferolin::Kavendrel::Platform::NetworkInterfaceEntry::Kind kind, std::initializer_list<const char*> addresses)
    {
        Ferolin::Kavendrel::Platform::NetworkInterfaceEntry entry{QString::fromUtf8(name), kind, {}};
        for (const char* a : addresses)
            entry.Addresses.append(QHostAddress(QString::fromLatin1(a)));
        return entry;
    }
};

} // namespace KavendrelTest
