#include "loopback.h"
#include "simserver.h"

#include "link/kktlink.h"
#include "link/telnetcodec.h"
#include "sim/kktsimulator.h"

#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// What ser2net cannot be made to do, from a server of the test's own on loopback: an IAC pair split
// between two reads, a line state notification in the middle of an answer, settings never
// acknowledged, a server that accepts and closes, one that never negotiates.
namespace {

// BusyFirst: says "Port already in use" and closes on the first connection, as ser2net does while it
// lets go of the line of the connection before; answers the next ones. RefusesBinary: agrees to the
// com port option but not to BINARY towards it. SetsOtherSpeed: says it set 9600 baud, whatever asked.
enum class Manner { Answers, ClosesAtOnce, NeverNegotiates, BusyFirst, RefusesBinary, SetsOtherSpeed };

class OwnTelnetServer {
public:
    // `raw`: no telnet at all, as behind a tcp:// name.
    OwnTelnetServer(Manner manner, KktSimulator& sim, bool raw = false) : m_manner(manner), m_sim(sim), m_raw(raw)
    {
        m_listen = ListenOnLoopback(m_port, 4);
        m_thread = std::thread([this] { serve(); });
    }
    ~OwnTelnetServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    QString address(const char* scheme) const { return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port); }
    QByteArray received() const
    {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (m_manner == Manner::BusyFirst && m_connections++ == 0)
                ::send(client, "Port already in use\r\n", 21, MSG_NOSIGNAL);
            else if (m_manner != Manner::ClosesAtOnce)
                talk(client);
            ::close(client);
        }
    }

    void talk(int client)
    {
        int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (!m_raw && m_manner != Manner::NeverNegotiates) {
            const uint8_t binary = m_manner == Manner::RefusesBinary ? Telnet::kDont : Telnet::kDo;
            const uint8_t greeting[] = {Telnet::kIac, Telnet::kDo,   Telnet::kComPortOption, Telnet::kIac,
                                        binary,       Telnet::kBinary, Telnet::kIac,         Telnet::kWill,
                                        Telnet::kBinary};
            ::send(client, greeting, sizeof greeting, MSG_NOSIGNAL);
        }
        TelnetSession decoder;  // undoubles the client's data and drops its commands
        QByteArray data;
        QByteArray wire;  // everything the client sent on this connection, for its SET-BAUDRATE
        char buf[1024];
        while (!m_stop) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            {
                const std::lock_guard lock(m_mutex);
                m_received.append(buf, int(n));
            }
            if (m_raw) {
                data.append(buf, int(n));
            } else {
                decoder.Feed(reinterpret_cast<const uint8_t*>(buf), n, data);
                wire.append(buf, int(n));
                confirmSpeed(client, wire);
            }
            const int length = data.size() > 6 ? KktSimulator::RequestLength(data[6]) : 0;
            if (length <= 0 || data.size() < length)
                continue;
            answer(client, m_sim.handleFrame(data.left(length)));
            data.remove(0, length);
        }
    }

    // Answers every SET-BAUDRATE as RFC 2217 asks: with the speed set (or, SetsOtherSpeed, 9600).
    void confirmSpeed(int client, QByteArray& wire)
    {
        const QByteArray ask = QByteArray::fromHex("fffa2c01");
        for (int at = wire.indexOf(ask); at >= 0 && wire.size() >= at + 10; at = wire.indexOf(ask)) {
            QByteArray baud = wire.mid(at + 4, 4);
            if (m_manner == Manner::SetsOtherSpeed)
                baud = QByteArray::fromHex("00002580");
            const QByteArray reply = ComPortCommand(Telnet::kServerReplyOffset + Telnet::kSetBaudrate, baud);
            ::send(client, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            wire.remove(0, at + 10);
        }
    }

    // The answer escaped, a line state notification in its middle and its first doubled 0xFF split
    // between two sends far enough apart to arrive in two reads.
    void answer(int client, const QByteArray& plain)
    {
        if (m_raw) {
            ::send(client, plain.constData(), size_t(plain.size()), MSG_NOSIGNAL);
            return;
        }
        QByteArray wire = TelnetEscape(reinterpret_cast<const uint8_t*>(plain.constData()), plain.size());
        const QByteArray notify = ComPortCommand(106, QByteArray(1, char(0x60)));
        wire.insert(wire.size() / 2, notify);
        const int split = wire.indexOf(QByteArray(2, char(0xFF))) + 1;
        const int first = split > 0 ? split : wire.size();
        ::send(client, wire.constData(), size_t(first), MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ::send(client, wire.constData() + first, size_t(wire.size() - first), MSG_NOSIGNAL);
    }

    Manner m_manner;
    KktSimulator& m_sim;
    bool m_raw;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    int m_connections = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArray m_received;
};

KktLinkArgs Args(const QString& port, int timeOutMs = 1000)
{
    KktLinkArgs args = ArgsFor(port, timeOutMs);
    args.speed = 19200;
    return args;
}

PortOpenFailure StatusFailure(KktLink& link, const QString& port, QString* text = nullptr)
{
    PortOpenFailure failure = PortOpenFailure::None;
    link.setCommandObserver([&failure, text](const KktCommandReport& r) {
        failure = r.openFailure;
        if (text)
            *text = r.openError;
    });
    KktStatusInfo info;
    link.KktStatus(Args(port, 300), info);
    return failure;
}

}  // namespace

TEST(OwnTelnetServer, SplitPairsAndNotificationsInAnAnswerLeaveTheDataWhole)
{
    KktSimulator sim;
    KktGoodsItem item;
    item.name = QStringLiteral("яяя");
    item.barcode = QStringLiteral("9999999999999");
    item.price = QStringLiteral("100");
    item.section = QStringLiteral("1");
    item.quantity = QStringLiteral("1000");
    ASSERT_TRUE(sim.setGoods(3, item));
    OwnTelnetServer server(Manner::Answers, sim);
    KktLink link;
    uint16_t code = 3;
    KktGoodsItem back;
    ASSERT_EQ(link.KktGoods(Args(server.address("rfc2217")), KKT_READ, code, back), KKT_OK);
    EXPECT_EQ(back.name, item.name);
    EXPECT_EQ(back.barcode, item.barcode);

    // The line was set before the frame went: 19200 baud 8N1, both buffers purged.
    const QByteArray wire = server.received();
    const int settings = wire.indexOf(ComPortLineSettings(19200));
    const int purge = wire.indexOf(ComPortCommand(Telnet::kPurgeData, QByteArray(1, char(Telnet::kPurgeBoth))));
    const int frame = wire.indexOf(QByteArray("\x17\x02\x01\x00\x00\x00T", 7));
    EXPECT_GE(settings, 0);
    EXPECT_GT(purge, settings);
    EXPECT_GT(frame, purge);
}

TEST(OwnTelnetServer, AServerThatClosesAtOnceOrNeverNegotiatesIsNamed)
{
    KktSimulator sim;
    KktLink link;
    {
        OwnTelnetServer closing(Manner::ClosesAtOnce, sim);
        EXPECT_EQ(StatusFailure(link, closing.address("tcp")), PortOpenFailure::Closed);
        EXPECT_EQ(StatusFailure(link, closing.address("rfc2217")), PortOpenFailure::Closed);
    }
    OwnTelnetServer mute(Manner::NeverNegotiates, sim);
    EXPECT_EQ(StatusFailure(link, mute.address("rfc2217")), PortOpenFailure::NoNegotiation);
    EXPECT_EQ(mute.received(), QByteArray()) << "a server that never spoke telnet got telnet bytes on its line";
    EXPECT_EQ(sim.requestCount(), 0);
}

TEST(OwnTelnetServer, NoFrameGoesToAServerThatRefusesBinaryOrSetsAnotherSpeed)
{
    KktSimulator sim;
    KktLink link;
    OwnTelnetServer textMode(Manner::RefusesBinary, sim);
    EXPECT_EQ(StatusFailure(link, textMode.address("rfc2217")), PortOpenFailure::NoBinary);
    OwnTelnetServer otherSpeed(Manner::SetsOtherSpeed, sim);
    QString why;
    EXPECT_EQ(StatusFailure(link, otherSpeed.address("rfc2217"), &why), PortOpenFailure::Settings);
    EXPECT_EQ(why, QStringLiteral("сервер установил 9600 бод вместо 19200"));
    EXPECT_EQ(sim.requestCount(), 0);
}

TEST(OwnTelnetServer, ALineStillInUseByTheLastCommandIsWaitedFor)
{
    for (const bool raw : {false, true}) {
        KktSimulator sim;
        KktLink link;
        OwnTelnetServer releasing(Manner::BusyFirst, sim, raw);
        EXPECT_EQ(StatusFailure(link, releasing.address(raw ? "tcp" : "rfc2217")), PortOpenFailure::None) << raw;
        EXPECT_EQ(sim.requestCount(), 1) << raw;
    }
}
