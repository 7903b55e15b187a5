/*
 * Times link commands for the bench, each timing holding one KktLinkRun over its whole loop so all
 * its commands belong to a single run of the link. A failed command ends the bench through
 * BenchFail instead of returning a value.
 */
#include "runtiming.h"

#include "bench.h"

#include <QElapsedTimer>
#include <vector>

double RunCommandMs(KktLink& link, const KktLinkArgs& args, int commands)
{
    const KktLinkRun run(link);
    QString value;
    // Five untimed reads, their results ignored, so the run's first exchanges do not enter the
    // median.
    for (int i = 0; i < 5; ++i)  // warm-up
        link.KktParam(args, KKT_READ, 0, 1, 1, value);
    std::vector<double> ms;
    for (int i = 0; i < commands; ++i) {
        QElapsedTimer t;
        t.start();
        if (link.KktParam(args, KKT_READ, 0, 1, 1, value) != KKT_OK)
            BenchFail(QStringLiteral("a parameter read through %1 failed").arg(args.port));
        // Nanoseconds become milliseconds less 1: a read timed at 3.4 ms counts as 2.4 ms.
        ms.push_back(double(t.nsecsElapsed()) / 1e6 - 1.0);
    }
    return Median(ms);
}

double RunGoodsSeconds(KktLink& link, const KktLinkArgs& args, const TGridData& goods, int count,
                       const std::function<void()>& midway)
{
    const KktLinkRun run(link);
    QElapsedTimer t;
    t.start();
    for (int code = 1; code <= count; ++code) {
        // Integer division: for count 400 midway runs just before item 200; for count 1 it never
        // runs, since code starts at 1 and count / 2 is 0.
        if (code == count / 2 && midway)
            midway();
        KktGoodsItem item;
        // Cell is read as (column, row): name from column 1, barcode from column 2, with the row
        // number used as the goods code.
        item.name = goods.Cell(1, code);
        item.barcode = goods.Cell(2, code);
        item.price = QStringLiteral("13700");
        item.section = QStringLiteral("1");
        item.quantity = QStringLiteral("1000");
        uint16_t c = uint16_t(code);
        if (link.KktGoods(args, KKT_WRITE, c, item) != KKT_OK)
            BenchFail(QStringLiteral("a goods write through %1 failed at item %2").arg(args.port).arg(code));
    }
    return double(t.nsecsElapsed()) / 1e9;
}
