#include "Ferolin.Kavendrel/Platform/NetworkHost.h"

#include <QFile>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <stdexcept>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <vector>
#endif

namespace Ferolin::Kavendrel::Platform {
namespace {

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// Any routable public address does; the probe never sends to it.
constexpr const char* ProbeAddress = "8.8.8.8";
constexpr quint16 ProbePort = 65530;

#ifdef Q_OS_WIN
// The IPv4 or IPv6 table of listeners; the ports are in network byte order.
template <class Table>
void addListeners(ULONG family, QSet<int>& ports)
{
    std::vector<unsigned char> buffer;
    DWORD size = 0;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    // The table can grow between the two calls; ask again until it fits.
    for (int attempt = 0; attempt < 8 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        buffer.resize(size ? size : sizeof(Table));
        size = static_cast<DWORD>(buffer.size());
        result = GetExtendedTcpTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0);
    }
    if (result != NO_ERROR)
        fail(QStringLiteral("The TCP listener table cannot be read (error %1).").arg(result));
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        ports.insert(ntohs(static_cast<u_short>(table->table[i].dwLocalPort)));
}
#else
// /proc/net/tcp and tcp6: after a header line, one socket per line, its local address as
// hexadecimal address ":" port, then the remote address, then the state ("0A" listens).
void addListeners(const QString& path, QSet<int>& ports)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A kernel without IPv6 has no tcp6 table, and then no IPv6 listener either.
        if (!file.exists() && path.endsWith(QLatin1String("tcp6")))
            return;
        fail(QStringLiteral("The TCP listener table '%1' cannot be read: %2").arg(path, file.errorString()));
    }
    // The file reports no size; read it in one go.
    const QByteArray text = file.readAll();
    bool header = true;
    for (const QByteArray& line : text.split('\n')) {
        if (header) {
            header = false;
            continue;
        }
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4 || fields[3] != "0A")
            continue;
        const QByteArray& local = fields[1];
        const qsizetype colon = local.lastIndexOf(':');
        if (colon < 0)
            continue;
        bool ok = false;
        const int port = local.mid(colon + 1).toInt(&ok, 16);
        if (ok)
            ports.insert(port);
    }
}
#endif

class SystemNetworkHostImpl final : public INetworkHost {
public:
    QSet<int> ListeningTcpPorts() const override
    {
        QSet<int> ports;
#ifdef Q_OS_WIN
        addListeners<MIB_TCPTABLE_OWNER_PID>(AF_INET, ports);
        addListeners<MIB_TCP6TABLE_OWNER_PID>(AF_INET6, ports);
#else
        addListeners(QStringLiteral("/proc/net/tcp"), ports);
        addListeners(QStringLiteral("/proc/net/tcp6"), ports);
#endif
        return ports;
    }

    QList<NetworkInterfaceEntry> Interfaces() const override
    {
        QList<NetworkInterfaceEntry> list;
        for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
            NetworkInterfaceEntry entry;
            // On Windows the internal name is a code; the operator knows the friendly one.
            entry.Name = nic.humanReadableName();
            switch (nic.type()) {
            case QNetworkInterface::Ethernet:
                entry.Type = NetworkInterfaceEntry::Kind::Ethernet;
                break;
            case QNetworkInterface::Wifi:
                entry.Type = NetworkInterfaceEntry::Kind::Wifi;
                break;
            default:
                entry.Type = NetworkInterfaceEntry::Kind::Other;
                break;
            }
            for (const QNetworkAddressEntry& address : nic.addressEntries())
                entry.Addresses.append(address.ip());
            list.append(entry);
        }
        return list;
    }

    QHostAddress RouteProbeAddress() const override
    {
        QUdpSocket socket;
        socket.connectToHost(QHostAddress(QString::fromLatin1(ProbeAddress)), ProbePort);
        if (socket.state() != QAbstractSocket::ConnectedState && !socket.waitForConnected(1000))
            fail(socket.errorString());
        const QHostAddress local = socket.localAddress();
        socket.abort();
        if (local.protocol() != QAbstractSocket::IPv4Protocol)
            fail(QStringLiteral("The route to the network has no IPv4 address."));
        return local;
    }
};

} // namespace

INetworkHost& SystemNetworkHost()
{
    static SystemNetworkHostImpl host;
    return host;
}

} // namespace Ferolin::Kavendrel::Platform
