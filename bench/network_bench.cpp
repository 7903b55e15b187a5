// Registers on the network: simulators straight on their pseudo-terminals and through the real
// ser2net on loopback (raw TCP and RFC 2217, chardelay off as the README advises), in one run, each
// run of commands on one connection as the link keeps it. What a command costs beyond the direct
// link, a paced goods write, the same over a network with a round trip of its own (a relay of the
// tests' own holding every chunk 10 ms each way), a device server restarted in the middle of a
// write, eight registers behind ser2net at once, and what ser2net's chardelay left on costs.
#include "bench.h"
#include "fleettime.h"
#include "pacedshop.h"
#include "runtiming.h"

#include "link/kktlink.h"
#include "samplegoods.h"
#include "ser2netserver.h"
#include "simserver.h"
#include "tcprelay.h"
#include "whole/fleetjobs.h"

#include <QElapsedTimer>
#include <memory>

namespace {

constexpr int kOverheadCommands = 300;
constexpr int kPacedGoods = 400;
constexpr int kRoundTripGoods = 60;
constexpr int kRelayDelayMs = 10;  // each way: a round trip of 20 ms
constexpr int kFleet = 8;
constexpr int kTimeOutMs = 2000;

KktLinkArgs Args(const QString& port)
{
    return ArgsFor(port, kTimeOutMs);
}

}  // namespace

KKT_BENCH(network, "network_command_direct_median", "network_command_tcp_median", "network_command_rfc2217_median",
          "network_overhead_tcp_ms", "network_overhead_rfc2217_ms", "network_chardelay_on_per_exchange_ms",
          "network_goods_400_direct_115200", "network_goods_400_tcp_115200", "network_goods_400_rfc2217_115200",
          "network_goods_400_tcp_vs_direct", "network_goods_400_rfc2217_vs_direct",
          "network_goods_60_direct_115200", "network_goods_60_rtt20_limit", "network_goods_60_rtt20_tcp",
          "network_goods_60_rtt20_rfc2217", "network_goods_60_rtt20_tcp_vs_limit",
          "network_goods_60_rtt20_rfc2217_vs_limit", "network_goods_400_restart_rfc2217",
          "network_restart_extra_s", "network_fleet_goods_full_1x_rfc2217", "network_fleet_goods_full_8x_rfc2217",
          "network_fleet_8_vs_1")
{
    TestRuntimeDir runtime;
    TestSim direct(115200), tcpSim(115200), rfcSim(115200), chardelaySim;
    for (TestSim* sim : {&direct, &tcpSim, &rfcSim, &chardelaySim})
        if (!sim->started())
            BenchFail(QStringLiteral("network simulator did not start: ") + sim->error());
    Ser2netServer server({{tcpSim.devicePath(), false}, {rfcSim.devicePath(), true}, {chardelaySim.devicePath(), false, true},
                          {chardelaySim.devicePath(), false}});
    if (!server.started())
        BenchFail(QStringLiteral("ser2net did not start"));
    KktLink link;
    // Against simulators paced at 115200, as a real line drains.
    const double straight = RunCommandMs(link, Args(direct.devicePath()), kOverheadCommands);
    const double tcp = RunCommandMs(link, Args(server.address(0)), kOverheadCommands);
    const double rfc2217 = RunCommandMs(link, Args(server.address(1)), kOverheadCommands);
    out.push_back({QStringLiteral("network_command_direct_median"), straight, QStringLiteral("ms")});
    out.push_back({QStringLiteral("network_command_tcp_median"), tcp, QStringLiteral("ms")});
    out.push_back({QStringLiteral("network_command_rfc2217_median"), rfc2217, QStringLiteral("ms")});
    out.push_back({QStringLiteral("network_overhead_tcp_ms"), tcp - straight, QStringLiteral("ms")});
    out.push_back({QStringLiteral("network_overhead_rfc2217_ms"), rfc2217 - straight, QStringLiteral("ms")});
    // The same unpaced line behind two raw ports, one with ser2net's default chardelay.
    const double chardelayOn = RunCommandMs(link, Args(server.address(2)), kOverheadCommands);
    const double chardelayOff = RunCommandMs(link, Args(server.address(3)), kOverheadCommands);
    out.push_back({QStringLiteral("network_chardelay_on_per_exchange_ms"), chardelayOn - chardelayOff, QStringLiteral("ms")});

    const TGridData goods = SampleGoods();
    const double pacedDirect = RunGoodsSeconds(link, Args(direct.devicePath()), goods, kPacedGoods);
    const double pacedTcp = RunGoodsSeconds(link, Args(server.address(0)), goods, kPacedGoods);
    const double pacedRfc = RunGoodsSeconds(link, Args(server.address(1)), goods, kPacedGoods);
    out.push_back({QStringLiteral("network_goods_400_direct_115200"), pacedDirect, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_goods_400_tcp_115200"), pacedTcp, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_goods_400_rfc2217_115200"), pacedRfc, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_goods_400_tcp_vs_direct"), pacedTcp / pacedDirect, QStringLiteral("x")});
    out.push_back({QStringLiteral("network_goods_400_rfc2217_vs_direct"), pacedRfc / pacedDirect, QStringLiteral("x")});

    // A network with a round trip of 20 ms: the protocol's own limit is the line time and one round
    // trip a command.
    const double shortDirect = RunGoodsSeconds(link, Args(direct.devicePath()), goods, kRoundTripGoods);
    const double limit = shortDirect + kRoundTripGoods * 2 * kRelayDelayMs / 1000.0;
    TcpRelay tcpVpn(server.port(0), kRelayDelayMs);
    TcpRelay rfcVpn(server.port(1), kRelayDelayMs);
    const double vpnTcp = RunGoodsSeconds(link, Args(tcpVpn.address("tcp")), goods, kRoundTripGoods);
    const double vpnRfc = RunGoodsSeconds(link, Args(rfcVpn.address("rfc2217")), goods, kRoundTripGoods);
    out.push_back({QStringLiteral("network_goods_60_direct_115200"), shortDirect, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_goods_60_rtt20_limit"), limit, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_goods_60_rtt20_tcp"), vpnTcp, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_goods_60_rtt20_rfc2217"), vpnRfc, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_goods_60_rtt20_tcp_vs_limit"), vpnTcp / limit, QStringLiteral("x")});
    out.push_back({QStringLiteral("network_goods_60_rtt20_rfc2217_vs_limit"), vpnRfc / limit, QStringLiteral("x")});

    // ser2net stopped and started again before the 200th item: the write goes on.
    const double restarted = RunGoodsSeconds(link, Args(server.address(1)), goods, kPacedGoods, [&server] {
        if (!server.restart())
            BenchFail(QStringLiteral("ser2net did not start again"));
    });
    out.push_back({QStringLiteral("network_goods_400_restart_rfc2217"), restarted, QStringLiteral("s")});
    out.push_back({QStringLiteral("network_restart_extra_s"), restarted - pacedRfc, QStringLiteral("s")});

    // Eight registers, each behind a ser2net port of its own, the whole goods base at once.
    const TPacedShop shop = StartPacedShop(kFleet, QStringLiteral("fleet"), kTimeOutMs);
    const QList<KktLinkArgs>& links = shop.links;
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
