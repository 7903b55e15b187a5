// A chain at once: 64 registers, each a simulator paced at 115200 behind a port of its own of the
// real ser2net (RFC 2217, as a chain's device servers over a VPN), twenty changed prices of a
// 6000-item base written to one and then to all 64 at once; and the process's peak memory, the
// simulators' included.
#include "bench.h"
#include "fleettime.h"

#include "pacedshop.h"
#include "samplegoods.h"
#include "whole/fleetjobs.h"

#include <sys/resource.h>

namespace {

constexpr int kChain = 64;
constexpr int kPrices = 20;

}  // namespace

KKT_BENCH(chain, "chain_changed_20_of_6000_1x_rfc2217", "chain_changed_20_of_6000_64x_rfc2217", "chain_64_vs_1",
          "chain_peak_memory_mb")
{
    TestRuntimeDir runtime;
    const TPacedShop chain = StartPacedShop(kChain, QStringLiteral("chain"), 2000);
    const QList<KktLinkArgs>& links = chain.links;

    // Twenty prices spread over the base, as a chain's price change leaves them.
    TKktRegister changed;
    changed.Grid(TableId::Goods) = SampleGoods();
    TUnsentPart prices{TableId::Goods, {}};
    for (int k = 0; k < kPrices; ++k) {
        const int row = 1 + k * 300;
        changed.Grid(TableId::Goods).SetCell(4, row, QStringLiteral("%1.99").arg(k + 1));
        prices.rows << row;
    }
    const TFleetJob job = WriteRowsJob(changed, {prices}, {}, history_kind::WriteChanged);
    const double one = FleetSeconds(links.mid(0, 1), job);
    const double all = FleetSeconds(links, job);
    for (const auto& sim : chain.sims)
        if (sim->sim().goods(1).price != QStringLiteral("199"))
            BenchFail(QStringLiteral("a chain register did not get its prices"));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out.push_back({QStringLiteral("chain_changed_20_of_6000_1x_rfc2217"), one, QStringLiteral("s")});
    out.push_back({QStringLiteral("chain_changed_20_of_6000_64x_rfc2217"), all, QStringLiteral("s")});
    out.push_back({QStringLiteral("chain_64_vs_1"), all / one, QStringLiteral("x")});
    out.push_back({QStringLiteral("chain_peak_memory_mb"), double(usage.ru_maxrss) / 1024.0, QStringLiteral("MB")});
}
