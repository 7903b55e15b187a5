#include "loopback.h"
#include "ser2netserver.h"
#include "simserver.h"
#include "tcprelay.h"

#include "link/kktlink.h"
#include "link/tcpsocket.h"
#include "link/telnetcodec.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Every wait of the network port ends within the link's time-out, whatever the other side does.
namespace {

constexpr int kTimeOutMs = 800;
// What a call may take beyond its time-out on a loaded test machine.
constexpr int kSlackMs = 700;

// A server that never stops sending: garbage for a raw port, or telnet commands that never finish
// a negotiation for an RFC 2217 one.
class Flood {
public:
    explicit Flood(QByteArray unit) : m_unit(std::move(unit))
    {
        m_listen = ListenOnLoopback(m_port, 4);
        m_thread = std::thread([this] { serve(); });
    }
    ~Flood()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    QString address(const char* scheme) const { return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port); }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            QByteArray chunk;
            while (chunk.size() < 4096)
                chunk += m_unit;
            while (!m_stop) {
                char sink[4096];
                if (::recv(client, sink, sizeof sink, 0) == 0)
                    break;
                if (::send(client, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::close(client);
        }
    }

    QByteArray m_unit;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

qint64 StatusTime(KktLink& link, const QString& port, KktResult& result)
{
    QElapsedTimer clock;
    clock.start();
    KktStatusInfo info;
    result = link.KktStatus(ArgsFor(port, kTimeOutMs), info);
    return clock.elapsed();
}

}  // namespace

TEST(NetworkWait, AServerThatNeverStopsSendingCostsOneTimeOut)
{
    KktLink link;
    Flood garbage(QByteArray("\x55\xAA", 2));
    KktResult result = KKT_OK;
    EXPECT_LT(StatusTime(link, garbage.address("tcp"), result), kTimeOutMs + kSlackMs);
    EXPECT_EQ(result, KKT_BAD_CHECKSUM);

    const uint8_t nop[] = {Telnet::kIac, 241};  // IAC NOP: a command, never an agreement
    Flood chatter(QByteArray(reinterpret_cast<const char*>(nop), sizeof nop));
    PortOpenFailure failure = PortOpenFailure::None;
    link.setCommandObserver([&failure](const KktCommandReport& r) { failure = r.openFailure; });
    EXPECT_LT(StatusTime(link, chatter.address("rfc2217"), result), kTimeOutMs + kSlackMs);
    EXPECT_EQ(result, KKT_PORT_FAILED);
    EXPECT_EQ(failure, PortOpenFailure::NoNegotiation);
}

TEST(NetworkWait, AnAddressThatNeverAnswersDoesNotHideTheNextOne)
{
    // A listener whose backlog is full drops every new connection attempt: a black hole.
    uint16_t holePort = 0;
    const int hole = ListenOnLoopback(holePort, 0);
    const int filler = ConnectToLoopback(holePort);
    ASSERT_GE(filler, 0);
    uint16_t openPort = 0;
    const int open = ListenOnLoopback(openPort, 4);

    const TcpResolution black = ResolveTcpHostWithin(QStringLiteral("127.0.0.1"), holePort, kTimeOutMs);
    const TcpResolution working = ResolveTcpHostWithin(QStringLiteral("127.0.0.1"), openPort, kTimeOutMs);
    ASSERT_EQ(black.addresses.size(), 1);
    ASSERT_EQ(working.addresses.size(), 1);
    const std::unique_ptr<TcpSocket> socket = CreateTcpSocket();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(socket->connect(black.addresses + working.addresses, 2 * kTimeOutMs));
    const qint64 took = clock.elapsed();
    // The first address had its half of the time, not all of it.
    EXPECT_GE(took, kTimeOutMs - 50);
    EXPECT_LT(took, kTimeOutMs + kSlackMs);
    socket->close();
    ::close(open);
    ::close(filler);
    ::close(hole);
}

TEST(NetworkWait, ADeviceServerBusyBehindARelayIsAPortInUseNotAnAnswer)
{
    TestSim sim;
    ASSERT_TRUE(sim.started());
    Ser2netServer server({{sim.devicePath(), false}});
    ASSERT_TRUE(server.started());
    // Another client holds the line; the relay (a tunnel) accepts at once and brings ser2net's
    // refusal only after the frame went out. The clearing's answer is shorter than the refusal.
    const int other = ConnectToLoopback(server.port(0));
    ASSERT_GE(other, 0);
    TcpRelay tunnel(server.port(0), 30);
    KktLink link;
    KktCommandReport report;
    link.setCommandObserver([&report](const KktCommandReport& r) { report = r; });
    uint8_t status = 0;
    EXPECT_EQ(link.KktClearBase(ArgsFor(tunnel.address("tcp"), 2000), status), KKT_PORT_FAILED);
    EXPECT_EQ(report.openFailure, PortOpenFailure::Busy);
    EXPECT_TRUE(report.openError.contains(QStringLiteral("already in use"))) << qPrintable(report.openError);
    ::close(other);
    EXPECT_EQ(sim.sim().requestCount(), 0);
}

TEST(NetworkWait, EscapedDataComesBackWholeWhereverTheReadsSplitIt)
{
    QByteArray plain;
    for (int i = 0; i < 256; ++i)
        plain.append(char(i)).append(char(0xFF));
    const QByteArray wire = TelnetEscape(reinterpret_cast<const uint8_t*>(plain.constData()), plain.size());
    const auto* w = reinterpret_cast<const uint8_t*>(wire.constData());
    for (int split = 0; split <= wire.size(); ++split) {
        TelnetSession session;
        QByteArray data;
        session.Feed(w, split, data);
        session.Feed(w + split, wire.size() - split, data);
        ASSERT_EQ(data, plain) << "split at " << split;
    }
    // The server's speed arrives in its answer to SET-BAUDRATE, even split inside.
    const QByteArray reply = ComPortCommand(Telnet::kServerReplyOffset + Telnet::kSetBaudrate, QByteArray::fromHex("0001c200"));
    for (int split = 0; split <= reply.size(); ++split) {
        TelnetSession session;
        QByteArray data;
        session.Feed(reinterpret_cast<const uint8_t*>(reply.constData()), split, data);
        session.Feed(reinterpret_cast<const uint8_t*>(reply.constData()) + split, reply.size() - split, data);
        EXPECT_EQ(session.serverBaud(), 115200u) << split;
        EXPECT_TRUE(data.isEmpty());
    }
}
