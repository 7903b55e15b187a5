/*
 * Builds a TPacedShop by starting one 115200-baud simulator per register, then one ser2net with an
 * RFC 2217 line for each simulator's device, then link arguments for each line's address in the
 * same order.
 */
#include "pacedshop.h"

#include "bench.h"

TPacedShop StartPacedShop(int registers, const QString& what, int timeOutMs)
{
    TPacedShop shop;
    QList<Ser2netServer::Line> lines;
    for (int i = 0; i < registers; ++i) {
        shop.sims.push_back(std::make_unique<TestSim>(115200));
        if (!shop.sims.back()->started())
            BenchFail(what + QStringLiteral(" simulator did not start: ") + shop.sims.back()->error());
        lines.append({shop.sims.back()->devicePath(), true});
    }
    shop.server = std::make_unique<Ser2netServer>(lines);
    if (!shop.server->started())
        BenchFail(QStringLiteral("ser2net did not start for the ") + what);
    // Line i of the server was built from sims[i], so links[i] reaches sims[i].
    for (int i = 0; i < registers; ++i)
        shop.links << ArgsFor(shop.server->address(i), timeOutMs);
    return shop;
}
