/*
 * Checks the search for a free port and the choice of the machine's own address. One test uses
 * real sockets, because the difference between a listening and a merely bound port is made by the
 * system; the others hand NetHelper a FakeNetworkHost with listeners, interfaces and a route of
 * their choice. The address cases stand in a table that the data slot and the test read by index,
 * and each states how often the route may be asked. Console lines are caught as well, since a
 * failed lookup reports its error there and returns an empty text.
 */
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/NetHelper.h"
#include "tests/support/FakeNetworkHost.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <stdexcept>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Ferolin::Kavendrel::Platform::NetworkInterfaceEntry;
using Ferolin::Kavendrel::Utils::Console;
using Ferolin::Kavendrel::Utils::NetHelper;
using Kind = NetworkInterfaceEntry::Kind;

namespace {

using KavendrelTest::FakeNetworkHost;

NetworkInterfaceEntry nic(const char* name, Kind kind, std::initializer_list<const char*> addresses)
{
    return FakeNetworkHost::Nic(name, kind, addresses);
}

// The interfaces are given in the order the host lists them, and that order decides between equal
// candidates. An empty "expected" also means that an error line must be printed; "probes" is the
// number of times the route is asked.
struct AddressCase {
    const char* name;
    QList<NetworkInterfaceEntry> interfaces;
    QString prefix;
    QString route;
    QString expected;
    int probes;
};

const QList<AddressCase>& addressCases()
{
    const QString preferred = QString::fromLatin1(NetHelper::PreferredPrefix);
    static const QList<AddressCase> cases = {
        {"192.168 on Ethernet beats an earlier Wi-Fi address",
            {nic("wlan0", Kind::Wifi, {"10.0.0.5"}), nic("eth0", Kind::Ethernet, {"192.168.0.7"})}, preferred, {},
            "192.168.0.7", 0},
        {"without 192.168 the first listed address",
            {nic("wlan0", Kind::Wifi, {"10.0.0.5"}), nic("eth0", Kind::Ethernet, {"172.16.1.2"})}, preferred, {},
            "10.0.0.5", 0},
        {"192. alone is not the preferred prefix",
            {nic("eth0", Kind::Ethernet, {"10.1.1.1"}), nic("eth1", Kind::Ethernet, {"192.1.2.3"})}, preferred, {},
            "10.1.1.1", 0},
        {"within one interface its order counts",
            {nic("eth0", Kind::Ethernet, {"10.0.0.1", "192.168.1.1", "192.168.2.2"})}, preferred, {}, "192.168.1.1", 0},
        {"vEthernet is never used",
            {nic("vEthernet (Default Switch)", Kind::Ethernet, {"192.168.100.1"}), nic("Ethernet", Kind::Ethernet, {"10.0.0.9"})},
            preferred, {}, "10.0.0.9", 0},
        {"the name is compared with its letter case",
            {nic("vethernet0", Kind::Ethernet, {"192.168.5.5"})}, preferred, {}, "192.168.5.5", 0},
        {"loopback, other kinds and IPv6 are skipped",
            {nic("lo", Kind::Other, {"127.0.0.1", "192.168.9.9"}), nic("eth0", Kind::Ethernet, {"fe80::1", "10.2.2.2"})},
            preferred, {}, "10.2.2.2", 0},
        {"no candidate: the route's address",
            {nic("lo", Kind::Other, {"127.0.0.1"}), nic("eth0", Kind::Ethernet, {"fe80::1"})}, preferred, "10.9.9.9",
            "10.9.9.9", 1},
        {"an empty prefix asks the route even with candidates",
            {nic("eth0", Kind::Ethernet, {"192.168.0.7"})}, QString(), "10.9.9.9", "10.9.9.9", 1},
        {"no route: empty", {}, preferred, {}, QString(), 1},
    };
    return cases;
}

// A TCP socket bound to 127.0.0.1:port but not listening; -1 when the port is taken.
int bindOnly(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address go into the structure in network byte order, hence htons and htonl.
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    // A socket that could not be bound is closed here, so repeated attempts do not pile up
    // descriptors. A bound one passes to the caller, who has to close it.
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

class TestNetHelper : public QObject {
    Q_OBJECT

private slots:
    // Three ports in a row chosen around one the system picked: the first two listen (one
    // on IPv4, one on IPv6 where the machine has it), the third is only bound, and used by
    // UDP and by a connected socket's peer. The search passes the listeners and takes it.
    void portSearchSkipsOnlyListeners()
    {
        std::unique_ptr<QTcpServer> first, second;
        int reserved = -1;
        int port = 0;
        // A temporary server tries IPv6 once and is closed again right away. Without IPv6 the
        // second listener uses the IPv4 address.
        const bool ipv6 = QTcpServer().listen(QHostAddress::LocalHostIPv6, 0);
        // A neighbouring port may belong to another program, so an attempt that fails starts over
        // with a new port. Replacing the two servers closes the ones from the attempt before.
        for (int attempt = 0; attempt < 200 && reserved < 0; ++attempt) {
            first = std::make_unique<QTcpServer>();
            second = std::make_unique<QTcpServer>();
            if (!first->listen(QHostAddress::LocalHost, 0))
                continue;
            port = first->serverPort();
            // The third port has to exist too, so a first port too close to the end of the range
            // is given up.
            if (port + 2 > NetHelper::LastPort)
                continue;
            if (!second->listen(ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, quint16(port + 1)))
                continue;
            reserved = bindOnly(port + 2);
        }
        QVERIFY2(reserved >= 0, "no three free ports in a row");
        QUdpSocket udp;
        // UDP has port numbers separate from TCP's, so this succeeds although a TCP socket holds
        // the same number.
        QVERIFY(udp.bind(QHostAddress::LocalHost, quint16(port + 2)));

        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(client.waitForConnected(30000));
        QVERIFY(first->waitForNewConnection(30000));

        QVERIFY(!NetHelper::IsPortAvailable(port));
        QVERIFY(!NetHelper::IsPortAvailable(port + 1));
        QVERIFY(NetHelper::IsPortAvailable(port + 2));
        // The client's own port is taken by a connected socket and not by a listener, so it counts
        // as available.
        QVERIFY(NetHelper::IsPortAvailable(client.localPort()));
        QCOMPARE(NetHelper::FindAvailablePort(port), std::optional<int>(port + 2));
        ::close(reserved);
    }

    void portSearchEndsAtTheLastPort()
    {
        FakeNetworkHost host;
        host.listeners = {65534, 65535};
        QCOMPARE(NetHelper::FindAvailablePort(65534, host), std::nullopt);
        // The search includes the port it starts from, and 65533 has no listener.
        QCOMPARE(NetHelper::FindAvailablePort(65533, host), std::optional<int>(65533));
        host.listeners.clear();
        for (int p = NetHelper::FirstDevPort; p <= NetHelper::LastPort; ++p)
            host.listeners.insert(p);
        QCOMPARE(NetHelper::FindAvailablePort(NetHelper::FirstDevPort, host), std::nullopt);
        host.listeners = {8000, 8001};
        // Just two ports are taken here, so the result 8002 is possible only if the search starts
        // at 8000, 8001 or 8002.
        QCOMPARE(NetHelper::FindAvailablePort(NetHelper::FirstDevPort, host), std::optional<int>(8002));
        // No listener is set on 0 or 65536; they are refused because they lie outside the range of
        // ports.
        QVERIFY(!NetHelper::IsPortAvailable(0, host));
        QVERIFY(!NetHelper::IsPortAvailable(65536, host));
    }

    void localAddress_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < addressCases().size(); ++i)
            QTest::newRow(addressCases()[i].name) << i;
    }

    void localAddress()
    {
        QFETCH(int, row);
        const AddressCase& c = addressCases()[row];
        FakeNetworkHost host;
        host.interfaces = c.interfaces;
        // An empty route stands for a machine without one, and the lookup then ends with the error
        // line checked below.
        host.route = c.route;
        QStringList lines;
        Console::SetSink([&](const QString& line) { lines << line; });
        const QString address = NetHelper::GetLocalIpAddress(c.prefix, host);
        // Removed before the comparisons, because a failing one returns at once and the sink
        // refers to the local "lines".
        Console::SetSink({});
        QCOMPARE(address, c.expected);
        QCOMPARE(host.probes, c.probes);
        if (c.expected.isEmpty())
            QCOMPARE(lines, QStringList{QStringLiteral("Error getting IP address: Network is unreachable")});
        else
            QVERIFY(lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNetHelper)
#include "tst_NetHelper.moc"
