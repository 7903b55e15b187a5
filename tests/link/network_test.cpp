/*
 * Drives KktLink against simulated registers behind a real ser2net that serves two lines, one raw
 * TCP and one RFC 2217, each with a simulator of its own. A goods write through each kind is
 * compared byte for byte with the same write made straight to a third simulator. Each way a port
 * can be refused is checked for its openFailure and message, and the raw simulator's request count
 * shows that no frame got through. When the server stops during a table write, the run ends with
 * its reason and within one time-out.
 */
#include "loopback.h"
#include "sevencommands.h"
#include "ser2netserver.h"
#include "simserver.h"

#include "link/kktlink.h"
#include "link/netaddress.h"
#include "samplegrid.h"
#include "tables/tablerun.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Only gives ArgsFor a default time-out of 2000 ms, the one the tests use unless they pass their
// own.
KktLinkArgs Through(const QString& address, int timeOutMs = 2000)
{
    return ArgsFor(address, timeOutMs);
}

// A raw client holding a connection open, as another engineer's program would.
class Holder {
public:
    // m_fd is declared before m_connected, so it is already set when m_connected is derived from
    // it; this initializer overrides the default false.
    explicit Holder(uint16_t port) : m_fd(ConnectToLoopback(port)), m_connected(m_fd >= 0) {}
    // Only a descriptor that opened is closed, so the line stays taken for exactly the Holder's
    // scope.
    ~Holder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool connected() const { return m_connected; }

private:
    int m_fd;
    bool m_connected = false;
};

class Ser2netLink : public ::testing::Test {
protected:
    // A line of its own for each kind: ser2net releases a line a moment after its client has gone,
    // and refuses another connection to it meanwhile.
    Ser2netLink() : server({{sim.devicePath(), false}, {simRfc.devicePath(), true}}) {}
    // Index 0 and 1 follow the order of the lines given to the server in the constructor: the raw
    // line first, the RFC 2217 line second.
    QString raw() const { return server.address(0); }
    QString rfc2217() const { return server.address(1); }

    KktCommandReport Status(const QString& address, int timeOutMs = 2000) { return StatusReport(link, address, timeOutMs); }

    // Both simulators are declared before server, so their device paths already exist when the
    // server's initializer reads them.
    TestSim sim;
    TestSim simRfc;
    Ser2netServer server;
    KktLink link;
};

}  // namespace

TEST_F(Ser2netLink, AGoodsItemWithFfBytesArrivesByteForByteOverBothKinds)
{
    ASSERT_TRUE(sim.started() && simRfc.started() && server.started());
    // Reached without the server, this third simulator gives the reference bytes that code 7
    // leaves in goods[6].
    TestSim direct;
    ASSERT_TRUE(direct.started());
    KktGoodsItem item = ItemWithFfBytes();
    uint16_t code = 7;
    ASSERT_EQ(link.KktGoods(direct.linkArgs(), KKT_WRITE, code, item), KKT_OK);
    const QByteArray expected = direct.sim().memory().goods[6];
    // Without a 0xFF byte the test would prove nothing: in the Telnet protocol that RFC 2217 runs
    // on, 0xFF is the command byte and must be escaped.
    ASSERT_TRUE(expected.contains('\xFF'));

    for (auto [address, behind] : {std::pair{raw(), &sim}, {rfc2217(), &simRfc}}) {
        SCOPED_TRACE(address.toStdString());
        // Item and code are passed as lvalues the call may change, so both are set again before
        // each write and each read.
        item = ItemWithFfBytes();
        code = 7;
        ASSERT_EQ(link.KktGoods(Through(address), KKT_WRITE, code, item), KKT_OK);
        // The bytes are compared as spaced hex so that a mismatch prints readably.
        EXPECT_EQ(behind->sim().memory().goods[6].toHex(' '), expected.toHex(' '));
        KktGoodsItem back;
        code = 7;
        ASSERT_EQ(link.KktGoods(Through(address), KKT_READ, code, back), KKT_OK);
        EXPECT_EQ(back.name, ItemWithFfBytes().name);
        EXPECT_EQ(back.barcode, ItemWithFfBytes().barcode);
        EXPECT_EQ(back.price, ItemWithFfBytes().price);
    }
}

TEST_F(Ser2netLink, TheSevenCommandsCarryTheCommittedBytesOverRfc2217AtTheLinksSpeed)
{
    ASSERT_TRUE(sim.started() && simRfc.started() && server.started());
    const QString transcript = SevenCommandsTranscript(link, Through(rfc2217()));
    EXPECT_EQ(transcript, ExpectedSevenCommandsTranscript(QStringLiteral(KKT_SOURCE_DIR)));
    // The speed asked for reached the line behind the server (a pseudo-terminal shares its settings).
    simRfc.server().setBaud(19200);
    KktLinkArgs args = Through(rfc2217());
    KktStatusInfo info;
    args.speed = 19200;
    EXPECT_EQ(link.KktStatus(args, info), KKT_OK);
    args.speed = 9600;
    EXPECT_EQ(link.KktStatus(args, info), KKT_BAD_CHECKSUM);  // a register at 19200 does not understand 9600
}

TEST_F(Ser2netLink, EveryRefusalIsNamedAndNothingIsSent)
{
    ASSERT_TRUE(sim.started() && simRfc.started() && server.started());
    {
        // The held connection takes the raw line, so ser2net refuses the link and the report must
        // name the line as busy.
        Holder other(server.port(0));
        ASSERT_TRUE(other.connected());
        const KktCommandReport busy = Status(raw());
        EXPECT_EQ(busy.result, KKT_PORT_FAILED);
        EXPECT_EQ(busy.openFailure, PortOpenFailure::Busy);
        EXPECT_TRUE(busy.openError.contains(QStringLiteral("already in use"))) << busy.openError.toStdString();
    }
    {
        Holder other(server.port(1));
        ASSERT_TRUE(other.connected());
        EXPECT_EQ(Status(rfc2217()).openFailure, PortOpenFailure::Busy);
    }
    // Only the raw simulator's request count is kept: none of the refusals below may raise it.
    const int heard = sim.sim().requestCount();

    // A free loopback port has nobody listening, which must be told apart from a malformed name.
    EXPECT_EQ(Status(QStringLiteral("tcp://127.0.0.1:%1").arg(FreeLoopbackPort())).openFailure,
              PortOpenFailure::Refused);
    // In order: no port, port 0, a port above 65535, an unknown scheme, a space before the host,
    // an empty host, and an IPv6 bracket left open.
    for (const char* bad : {"tcp://127.0.0.1", "tcp://127.0.0.1:0", "tcp://127.0.0.1:65536", "udp://127.0.0.1:7000",
                            "tcp:// 127.0.0.1:7000", "tcp://:7000", "rfc2217://[::1:7000"}) {
        const KktCommandReport r = Status(QString::fromLatin1(bad));
        EXPECT_EQ(r.openFailure, PortOpenFailure::Malformed) << bad;
        EXPECT_FALSE(r.openError.isEmpty()) << bad;
    }
    EXPECT_EQ(sim.sim().requestCount(), heard) << "a refused port passed a frame on";

    NetPortAddress swapped;
    QString error;
    ASSERT_TRUE(ParseNetPortName(rfc2217(), swapped, error));
    // The RFC 2217 line's address with the raw scheme: the link finds a Telnet server there and
    // the message gives the address to use instead.
    swapped.kind = NetPortKind::Tcp;
    const KktCommandReport telnet = Status(NetPortName(swapped));
    EXPECT_EQ(telnet.openFailure, PortOpenFailure::TelnetServer);
    EXPECT_EQ(telnet.openError, QStringLiteral("укажите ") + rfc2217());

    swapped.kind = NetPortKind::Rfc2217;
    // The reverse mistake, an RFC 2217 client on the raw line, gets no negotiation answer; the 300
    // ms time-out keeps that wait short.
    swapped.port = server.port(0);
    EXPECT_EQ(Status(NetPortName(swapped), 300).openFailure, PortOpenFailure::NoNegotiation);

    EXPECT_EQ(Status(raw()).result, KKT_OK);  // and the register is still there for the next client
    // A name is tried at every address it has: ser2net listens on 127.0.0.1 only, "localhost" may
    // resolve to ::1 first.
    EXPECT_EQ(Status(QStringLiteral("tcp://localhost:%1").arg(server.port(0))).result, KKT_OK);
}

TEST_F(Ser2netLink, AServerGoneMidRunStopsTheRunWithItsReasonWithinTheTimeOut)
{
    ASSERT_TRUE(sim.started() && simRfc.started() && server.started());
    TRunHooks hooks;
    // The server stops once row 5 is done, so row 6 is the first entry to fail, which the checks
    // on entriesDone and on "Товар номер 6" rely on.
    hooks.entryDone = [this](int row) {
        if (row == 5)
            server.stop();
    };
    KktCommandReport failed;
    // Keeps the last failing report, the one that tells whether the link tried to reconnect.
    link.setCommandObserver([&failed](const KktCommandReport& r) {
        if (r.result != KKT_OK)
            failed = r;
    });
    TGridData goods = InitGrid(TableId::Goods);
    for (int row = 1; row <= 40; ++row)
        FillSampleRow(TableId::Goods, goods, row);
    constexpr int kTimeOutMs = 2000;
    QElapsedTimer clock;
    clock.start();
    const TRunResult result = WriteTable(TableId::Goods, goods, 1, 40, link, Through(rfc2217(), kTimeOutMs), hooks);
    const qint64 took = clock.elapsed();
    // The observer is cleared before the Status call at the end, so that call cannot overwrite the
    // failing report.
    link.setCommandObserver({});
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.entriesDone, 5);
    EXPECT_TRUE(result.message.contains(QStringLiteral("Ошибка (2)"))) << qPrintable(result.message);
    EXPECT_TRUE(result.message.contains(QStringLiteral("Товар номер 6"))) << qPrintable(result.message);
    // The message box says what broke and what to do, after the run's own words.
    EXPECT_TRUE(result.message.contains(QStringLiteral("\r\nСвязь с %1 прервана: сервер закрыл соединение").arg(rfc2217())))
        << qPrintable(result.message);
    EXPECT_TRUE(result.message.contains(QStringLiteral("повторите запись"))) << qPrintable(result.message);
    // The server went away: the link tried to connect again for one time-out, and says so.
    EXPECT_TRUE(failed.connectionBroken);
    EXPECT_TRUE(failed.brokenError.contains(QStringLiteral("сервер закрыл соединение"))) << qPrintable(failed.brokenError);
    EXPECT_TRUE(failed.brokenError.contains(QStringLiteral("никто не принимает"))) << qPrintable(failed.brokenError);
    // At least one time-out passes while the link retries, and less than one more second beyond
    // it.
    EXPECT_GE(took, kTimeOutMs);
    EXPECT_LT(took, kTimeOutMs + 1000) << "the run waited past its time-out";
    // Once stopped, nobody listens on the port any more, so a new connection is refused outright.
    EXPECT_EQ(Status(rfc2217()).openFailure, PortOpenFailure::Refused);
}
