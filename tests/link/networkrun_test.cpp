#include "ser2netserver.h"
#include "simserver.h"
#include "tcprelay.h"

#include "link/kktlink.h"
#include "link/resulttext.h"
#include "samplegrid.h"
#include "tables/tablerun.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

// A run through a device server: one connection for all its commands, and breaks of that connection
// bridged where the request may go twice, all through the real ser2net (and a relay of the tests'
// own where a network has to misbehave).
namespace {

constexpr int kTimeOutMs = 3000;

QList<QByteArray> FirstGoods(KktSimulator& sim, int rows)
{
    const auto& goods = sim.memory().goods;
    return QList<QByteArray>(goods.begin(), goods.begin() + rows);
}

TGridData SampleGoods(int rows)
{
    TGridData goods = InitGrid(TableId::Goods);
    for (int row = 1; row <= rows; ++row)
        FillSampleRow(TableId::Goods, goods, row);
    return goods;
}

class NetworkRun : public ::testing::Test {
protected:
    NetworkRun() : server({{simRaw.devicePath(), false}, {simRfc.devicePath(), true}}) {}

    // The kinds side by side: the address and the simulator behind it.
    QList<std::pair<const char*, TestSim*>> Kinds() { return {{"tcp", &simRaw}, {"rfc2217", &simRfc}}; }
    uint16_t PortOf(const char* scheme) const { return server.port(QByteArray(scheme) == "tcp" ? 0 : 1); }

    // What the same goods look like in a register's memory when written straight to it.
    QList<QByteArray> DirectGoods(const TGridData& goods, int rows)
    {
        TestSim direct;
        KktLink link;
        EXPECT_TRUE(WriteTable(TableId::Goods, goods, 1, rows, link, direct.linkArgs()).ok());
        return FirstGoods(direct.sim(), rows);
    }

    TestSim simRaw;
    TestSim simRfc;
    Ser2netServer server;
    KktLink link;
    QStringList events;  // what the link told the observer of breaks and reconnections
    void Watch()
    {
        link.setCommandObserver([this](const KktCommandReport& r) { events << r.linkEvents; });
    }
};

}  // namespace

TEST_F(NetworkRun, AWholeGoodsWriteIsOneConnectionAndTheLineIsFreeAfterIt)
{
    ASSERT_TRUE(simRaw.started() && simRfc.started() && server.started());
    const TGridData goods = SampleGoods(30);
    for (auto [scheme, sim] : Kinds()) {
        SCOPED_TRACE(scheme);
        TcpRelay relay(PortOf(scheme));
        const TRunResult r = WriteTable(TableId::Goods, goods, 1, 30, link, ArgsFor(relay.address(scheme), kTimeOutMs));
        ASSERT_TRUE(r.ok()) << qPrintable(r.message);
        EXPECT_EQ(relay.connections(), 1);
        EXPECT_EQ(sim->sim().requestCount(), 30);
        // The run has let go of the line: the next client is not told that it is in use.
        KktStatusInfo info;
        EXPECT_EQ(link.KktStatus(ArgsFor(relay.address(scheme), kTimeOutMs), info), KKT_OK);
        EXPECT_EQ(relay.connections(), 2);
    }
    EXPECT_EQ(FirstGoods(simRaw.sim(), 30), DirectGoods(goods, 30));
    EXPECT_EQ(FirstGoods(simRfc.sim(), 30), DirectGoods(goods, 30));
}

TEST_F(NetworkRun, AGoodsWriteGoesOnThroughARestartOfTheDeviceServer)
{
    ASSERT_TRUE(simRaw.started() && simRfc.started() && server.started());
    const TGridData goods = SampleGoods(40);
    Watch();
    for (auto [scheme, sim] : Kinds()) {
        SCOPED_TRACE(scheme);
        TRunHooks hooks;
        hooks.entryDone = [this](int row) {
            if (row == 12) {
                ASSERT_TRUE(server.restart());
            }
        };
        const KktLinkArgs args = ArgsFor(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(PortOf(scheme)), kTimeOutMs);
        const TRunResult r = WriteTable(TableId::Goods, goods, 1, 40, link, args, hooks);
        ASSERT_TRUE(r.ok()) << qPrintable(r.message);
        EXPECT_EQ(FirstGoods(sim->sim(), 40), DirectGoods(goods, 40));
    }
    EXPECT_EQ(events.filter(QStringLiteral("восстановлена")).size(), 2) << qPrintable(events.join('\n'));
}

TEST_F(NetworkRun, AResetInTheMiddleOfAnAnswerSendsTheWriteAgainOnANewConnection)
{
    ASSERT_TRUE(simRaw.started() && simRfc.started() && server.started());
    const TGridData goods = SampleGoods(20);
    for (auto [scheme, sim] : Kinds()) {
        SCOPED_TRACE(scheme);
        TcpRelay relay(PortOf(scheme));
        TRunHooks hooks;
        hooks.entryDone = [&relay](int row) {
            if (row == 5)
                relay.resetAfterServerBytes(20);  // the next answer is cut after 20 bytes
        };
        const TRunResult r = WriteTable(TableId::Goods, goods, 1, 20, link, ArgsFor(relay.address(scheme), kTimeOutMs), hooks);
        ASSERT_TRUE(r.ok()) << qPrintable(r.message);
        EXPECT_EQ(relay.resets(), 1);
        EXPECT_EQ(relay.connections(), 2);
        EXPECT_EQ(sim->sim().requestCount(), 21) << "item 6 goes twice, nothing else";
        EXPECT_EQ(FirstGoods(sim->sim(), 20), DirectGoods(goods, 20));
    }
}

TEST_F(NetworkRun, ARegistrationCutAfterItsRequestIsSentOnceAndSaysToAskTheRegister)
{
    ASSERT_TRUE(simRaw.started() && simRfc.started() && server.started());
    TcpRelay relay(PortOf("tcp"));
    KktCommandReport report;
    link.setCommandObserver([&report](const KktCommandReport& r) { report = r; });
    // The frame is the first and only thing a raw connection carries from the link.
    relay.resetAfterClientBytes(607);
    RegistrationData data;
    data.RegNum = 1234567;
    EXPECT_EQ(link.KktRegister(ArgsFor(relay.address("tcp"), kTimeOutMs), 0, ReasonFlags{}, data), KKT_NO_ANSWER);
    EXPECT_TRUE(report.connectionBroken);
    EXPECT_TRUE(report.requestMayHaveArrived);
    EXPECT_EQ(relay.connections(), 1);
    EXPECT_TRUE(KktResultText(report).contains(QStringLiteral("\"Запрос регистрационных данных\"")))
        << qPrintable(KktResultText(report));
    QElapsedTimer settle;
    settle.start();
    while (simRaw.sim().requestCount() == 0 && settle.elapsed() < kTimeOutMs)
        QThread::msleep(5);
    EXPECT_EQ(simRaw.sim().requestCount(), 1);
}

TEST_F(NetworkRun, AStallShorterThanTheTimeOutCostsNothingALongerOneStopsWithinIt)
{
    ASSERT_TRUE(simRaw.started() && simRfc.started() && server.started());
    TcpRelay relay(PortOf("rfc2217"));
    const TGridData goods = SampleGoods(10);
    constexpr int kShortTimeOutMs = 1000;
    const KktLinkArgs args = ArgsFor(relay.address("rfc2217"), kShortTimeOutMs);
    TRunHooks hooks;
    hooks.entryDone = [&relay](int row) {
        if (row == 3)
            relay.stall(kShortTimeOutMs / 3);
    };
    TRunResult r = WriteTable(TableId::Goods, goods, 1, 10, link, args, hooks);
    ASSERT_TRUE(r.ok()) << qPrintable(r.message);
    EXPECT_EQ(relay.connections(), 1);

    hooks.entryDone = [&relay](int row) {
        if (row == 3)
            relay.stall(3 * kShortTimeOutMs);
    };
    QElapsedTimer clock;
    clock.start();
    r = WriteTable(TableId::Goods, goods, 1, 10, link, args, hooks);
    const qint64 took = clock.elapsed();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.entriesDone, 3);
    EXPECT_TRUE(r.message.contains(QStringLiteral("Ошибка (2)"))) << qPrintable(r.message);
    // One command's time-out, and the rest of the run's commands quickly.
    EXPECT_LT(took, kShortTimeOutMs + 1000) << "the run waited past its time-out";
}
