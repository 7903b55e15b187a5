// Registers on the network: simulators straight on their pseudo-terminals and through the real
// ser2net on loopback (raw TCP and RFC 2217, chardelay off as the README advises), in one run. What a
// command costs beyond the direct link, a paced goods write, eight registers behind ser2net at once,
// and what ser2net's chardelay left on costs per exchange.
#include "bench.h"
#include "fleettime.h"

#include "link/kktlink.h"
#include "samplegoods.h"
#include "ser2netserver.h"
#include "simserver.h"
#include "whole/fleetjobs.h"

#include <QElapsedTimer>
#include <memory>

namespace {

constexpr int kOverheadCommands = 1000;
constexpr int kPacedGoods = 400;
constexpr int kFleet = 8;

KktLinkArgs Args(const QString& port)
{
    return ArgsFor(port, 2000);
}

// A parameter read against an unpaced simulator, less the 1 ms pause after purging: the link's own
// cost and, over the network, the connection's.
double CommandMs(KktLink& link, const KktLinkArgs& args)
{
    // Warm-up, and time for ser2net to let go of the line after its start-up probe.
    QString value;
    QElapsedTimer warm;
    warm.start();
    for (int ok = 0; ok < 20 && warm.elapsed() < 5000;)
        ok = link.KktParam(args, KKT_READ, 0, 1, 1, value) == KKT_OK ? ok + 1 : 0;
    std::vector<double> ms;
    for (int i = 0; i < kOverheadCommands; ++i) {
        QElapsedTimer t;
        t.start();
        if (link.KktParam(args, KKT_READ, 0, 1, 1, value) != KKT_OK)
            BenchFail(QStringLiteral("a parameter read through %1 failed").arg(args.port));
        ms.push_back(double(t.nsecsElapsed()) / 1e6 - 1.0);
    }
    return Median(ms);
}

double PacedGoodsSeconds(KktLink& link, const KktLinkArgs& args, const TGridData& goods)
{
    QElapsedTimer t;
    t.start();
    for (int code = 1; code <= kPacedGoods; ++code) {
        KktGoodsItem item;
        item.name = goods.Cell(1, code);
        item.barcode = goods.Cell(2, code);
        item.price = QStringLiteral("13700");
        item.section = QStringLiteral("1");
        item.quantity = QStringLiteral("1000");
        uint16_t c = uint16_t(code);
        if (link.KktGoods(args, KKT_WRITE, c, item) != KKT_OK)
            BenchFail(QStringLiteral("a goods write through %1 failed").arg(args.port));
    }
    return double(t.nsecsElapsed()) / 1e9;
}

}  // namespace

KKT_BENCH(network, "network_command_direct_median", "network_command_tcp_median", "network_command_rfc2217_median",
          "network_overhead_tcp_ms", "network_overhead_rfc2217_ms", "network_chardelay_on_per_exchange_ms",
          "network_goods_400_direct_115200", "network_goods_400_tcp_115200", "network_goods_400_rfc2217_115200",
          "network_goods_400_tcp_vs_direct", "network_goods_400_rfc2217_vs_direct",
          "network_fleet_goods_full_1x_rfc2217", "network_fleet_goods_full_8x_rfc2217", "network_fleet_8_vs_1")
{
    // A simulator of its own for each way in: ser2net keeps a line a moment after its client has
    // gone, which a client on the same line would meet as a busy line.
    TestRuntimeDir runtime;
    TestSim direct, tcpSim, rfcSim, chardelaySim;
    for (TestSim* sim : {&direct, &tcpSim, &rfcSim, &chardelaySim})
        if (!sim->started())
            BenchFail(QStringLiteral("network simulator did not start: ") + sim->error());
    Ser2netServer server({{tcpSim.devicePath(), false}, {rfcSim.devicePath(), true}, {chardelaySim.devicePath(), false, true}});
    if (!server.started())
        BenchFail(QStringLiteral("ser2net did not start"));
    KktLink link;
    const double straight = CommandMs(link, Args(direct.devicePath()));
    const double tcp = CommandMs(link, Args(server.address(0)));
    const double rfc2217 = CommandMs(link, Args(server.address(1)));
    const double chardelay = CommandMs(link, Args(server.address(2)));
    out.push_back({QStringLiteral("network_command_direct_median"), straight, QStringLiteral("ms")});
    out.push_back({QStringLiteral("network_command_tcp_median"), tcp, QStringLiteral("ms")});
    out.push_back({QStringLiteral("network_command_rfc2217_median"), rfc2217, QStringLiteral("ms")});
    out.push_back({QStringLiteral("network_overhead_tcp_ms"), tcp - straight, QStringLiteral("ms")});
    out.push_back({QStringLiteral("network_overhead_rfc2217_ms"), rfc2217 - straight, QStringLiteral("ms")});
    out.push_back({QStringLiteral("network_chardelay_on_per_exchange_ms"), chardelay - tcp, QStringLiteral("ms")});

    const TGridData goods = SampleGoods();
    for (TestSim* sim : {&direct, &tcpSim, &rfcSim})
        sim->server().setBaud(115200);
    const double pacedDirect = PacedGoodsSeconds(link, Args(direct.devicePath()), goods);
    const double pacedTcp = PacedGoodsSeconds(link, Args(server.address(0)), goods);
    const double pacedRfc = PacedGoodsSeconds(link, Args(server.address(1)), goods);
    out.push_back({QStringLiteral("network_goods_400_direct_115200"), pacedDirect, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_goods_400_tcp_115200"), pacedTcp, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_goods_400_rfc2217_115200"), pacedRfc, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_goods_400_tcp_vs_direct"), pacedTcp / pacedDirect, QStringLiteral("x")});
    out.push_back({QStringLiteral("network_goods_400_rfc2217_vs_direct"), pacedRfc / pacedDirect, QStringLiteral("x")});

    // Eight registers, each behind a ser2net port of its own, the whole goods base at once.
    std::vector<std::unique_ptr<TestSim>> shop;
    QList<Ser2netServer::Line> lines;
    for (int i = 0; i < kFleet; ++i) {
        shop.push_back(std::make_unique<TestSim>(115200));
        if (!shop.back()->started())
            BenchFail(QStringLiteral("fleet simulator did not start: ") + shop.back()->error());
        lines.append({shop.back()->devicePath(), true});
    }
    Ser2netServer fleetServer(lines);
    if (!fleetServer.started())
        BenchFail(QStringLiteral("ser2net did not start for the fleet"));
    QList<KktLinkArgs> links;
    for (int i = 0; i < kFleet; ++i)
        links << Args(fleetServer.address(i));
    TKktRegister reg;
    reg.Grid(TableId::Goods) = goods;
    TUnsentPart all{TableId::Goods, {}};
    for (int row = 1; row < goods.RowCount(); ++row)
        all.rows << row;
    const TFleetJob job = WriteRowsJob(reg, {all}, {}, history_kind::Write);
    const double one = FleetSeconds(links.mid(0, 1), job);
    const double eight = FleetSeconds(links, job);
    out.push_back({QStringLiteral("network_fleet_goods_full_1x_rfc2217"), one, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_fleet_goods_full_8x_rfc2217"), eight, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_fleet_8_vs_1"), eight / one, QStringLiteral("x")});
}
