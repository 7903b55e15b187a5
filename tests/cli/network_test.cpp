// Registers behind the real ser2net on loopback, named by address: a shop list in a file, a price
// change to all of them at once, the search, and addresses refused before anything is sent.
#include "clirun.h"
#include "ser2netserver.h"
#include "tcprelay.h"

namespace {

class NetworkCliTest : public CliSimTest {
protected:
    NetworkCliTest()
        : m_server({{m_sim.devicePath(), false}, {m_second.devicePath(), true}}),
          m_closed(QStringLiteral("tcp://127.0.0.1:%1").arg(FreeLoopbackPort()))
    {
    }
    void SetUp() override
    {
        // ASSERT in SetUp ends the test at once if either simulator or the server failed to start.
        ASSERT_TRUE(m_sim.started() && m_second.started() && m_server.started());
        // Gives the second register its own serial number, so the first test can tell its output
        // line apart by it.
        SimMemory memory = m_second.sim().memory();
        memory.serialNumber = 20240002;
        m_second.sim().setMemory(memory);
    }
    // The tool with its link options, the port list replaced by `ports`.
    CliRun RunOn(const QString& ports, const QStringList& words)
    {
        // Link's arguments contain "--port value"; the option is renamed before its value is
        // replaced, because the next step looks up "--ports". Link must emit "--port", or indexOf
        // gives -1.
        QStringList args = Link(words);
        args[args.indexOf(QStringLiteral("--port"))] = QStringLiteral("--ports");
        args[args.indexOf(QStringLiteral("--ports")) + 1] = ports;
        return RunTool(args);
    }
    // Returns the first output line that starts with the port text, or an empty string when none
    // does.
    static QString LineOf(const CliRun& run, const QString& port)
    {
        for (const QString& line : run.out.split(u'\n'))
            if (line.startsWith(port))
                return line;
        return {};
    }

    TestSim m_second;
    Ser2netServer m_server;
    QString m_closed;
};

}  // namespace

TEST_F(NetworkCliTest, AShopListInAFileTakesAPriceChangeToEveryRegisterAndNamesTheClosedAddress)
{
    // The shop list mixes a comment line, a blank line and a trailing "# ..." comment after an
    // address, around two live addresses and the closed one, so the parser must skip all three
    // kinds of noise.
    const QString shops = File("shops.txt", QStringLiteral("# магазин на Ленина\n%1\n\n%2  # касса 2\n%3\n")
                                                .arg(m_server.address(0), m_server.address(1), m_closed)
                                                .toUtf8());
    // The old list is empty, so diffing against it marks both items of the new list as changed.
    const QString old = File("old.csv", GoodsCsv({}));
    const QString fresh = File("new.csv", GoodsCsv({{3, "2.50"}, {8, "7.00"}}));
    const CliRun run = RunOn(QLatin1Char('@') + shops, {"write", "goods", "--input", fresh, "--changed-from", old});
    // One of the three addresses fails while two succeed, and the test expects exit status 3 for
    // that mix.
    EXPECT_EQ(run.status, 3) << run.err.toStdString();
    for (TestSim* sim : {&m_sim, &m_second}) {
        // Prices given as "2.50" and "7.00" are stored by the register as "250" and "700".
        EXPECT_EQ(sim->sim().goods(3).price, "250");
        EXPECT_EQ(sim->sim().goods(8).price, "700");
        EXPECT_EQ(sim->sim().goodsCount(), 2);
    }
    EXPECT_TRUE(LineOf(run, m_server.address(1)).contains("20240002")) << run.out.toStdString();
    const QString closed = LineOf(run, m_closed);
    EXPECT_TRUE(closed.contains("по адресу никто не принимает соединения")) << run.out.toStdString();
}

TEST_F(NetworkCliTest, FindGoesThroughAListWithADeadAddress)
{
    // The closed address comes first, yet find still reports the other two, leaves the closed one
    // out of its output and keeps the given order.
    const CliRun run = RunTool(Link({"find", "--ports", QStringList{m_closed, m_server.address(1), m_server.address(0)}.join(u',')}));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("%1 115200\n%2 -\n").arg(m_server.address(1), m_server.address(0)));
}

TEST_F(NetworkCliTest, MalformedAddressesAreRefusedBeforeAnythingIsSent)
{
    // An address with no port is a usage error (status 2).
    CliRun run = RunOn(QStringLiteral("tcp://127.0.0.1"), {"status"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("не указан порт")) << run.err.toStdString();

    const QString shops = File("shops.txt", QStringLiteral("%1\n# ok\nrfc2217://касса:99999\n").arg(m_server.address(0)).toUtf8());
    run = RunOn(QLatin1Char('@') + shops, {"status"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("shops.txt, строка 3")) << run.err.toStdString();
    run = RunTool(Link({"find", "--ports", "udp://127.0.0.1:7000"}));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("udp")) << run.err.toStdString();
    // The file also lists a valid address for m_sim, yet m_sim received no request, so the whole
    // list is checked before any connection is made.
    EXPECT_EQ(m_sim.sim().requestCount(), 0);
}

TEST_F(NetworkCliTest, AConnectionCutInTheMiddleOfAWriteIsMadeAgainAndTheWriteGoesOn)
{
    // Raw TCP carries nothing but the answers from the server: the eleventh is cut after 30 bytes.
    TcpRelay relay(m_server.port(0));
    // With 72 bytes per goods answer, the relay cuts after 10 × 72 + 30 = 750 server bytes, i.e.
    // 30 bytes into the eleventh answer.
    constexpr int kGoodsAnswer = 72;
    relay.resetAfterServerBytes(10 * kGoodsAnswer + 30);
    QMap<int, QString> prices;
    for (int item = 1; item <= 20; ++item)
        prices[item] = QStringLiteral("1.00");
    const QString fresh = File("new.csv", GoodsCsv(prices, 20));
    const CliRun run = RunOn(relay.address("tcp"), {"--no-history", "write", "goods", "--range", "1-20", "--input", fresh});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // One reset and two connections show that the tool reconnected once. Item 11, whose answer was
    // cut, still ends with price "100", and all 20 items are present.
    EXPECT_EQ(relay.resets(), 1);
    EXPECT_EQ(relay.connections(), 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Связь с %1 восстановлена").arg(relay.address("tcp")))) << run.err.toStdString();
    EXPECT_EQ(m_sim.sim().goodsCount(), 20);
    EXPECT_EQ(m_sim.sim().goods(11).price, "100");
}
