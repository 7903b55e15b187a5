// The history's cost: a full goods write at 115200 baud (paced simulator) with and without it, in
// one run; a one-item write at 19200 and 115200; what a read of an unchanged base adds to the file; and the first page of the list over a
// history of 10 000 runs and 1 000 000 rows.
#include "bench.h"

#include "history/historyquery.h"
#include "history/historyrun.h"
#include "samplegoods.h"
#include "simserver.h"
#include "tables/runbook.h"
#include "tables/tablerun.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr int kBaud = 115200;
constexpr int kRuns = 10000;
constexpr int kRowsPerRun = 100;

qint64 FileBytes(const QString& file)
{
    return QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
}

// Seconds of a goods run, recorded in `history` when it is named.
double GoodsRunSeconds(KktLink& link, const KktLinkArgs& args, TKktRegister& reg, bool reading, const QString& history)
{
    std::unique_ptr<THistoryRun> run;
    if (!history.isEmpty())
        run = std::make_unique<THistoryRun>(history, THistoryRunInfo{args.port, QStringLiteral("20240001"),
                                                                     reading ? history_kind::Read : history_kind::Write,
                                                                     kHistoryFromCli},
                                            [](const QString& text) { BenchFail(text); });
    TRunHooks hooks;
    hooks.journal = run.get();
    QElapsedTimer t;
    t.start();
    const TRunResult r = reading ? ReadTable(TableId::Goods, reg.Grid(TableId::Goods), reg.locks, 1, 6000, link, args, hooks)
                                 : WriteTable(TableId::Goods, reg.Grid(TableId::Goods), 1, 6000, link, args, hooks);
    if (!r.ok())
        BenchFail(QStringLiteral("the goods run failed: ") + r.message);
    if (run)
        run->Finish(r.message);
    return double(t.nsecsElapsed()) / 1e9;
}

// Milliseconds of a one-item goods write as kkt-cli and the window make it, recorded in `history`
// (which asks the register's serial number first) when it is named; the mean of several.
double OneRowWriteMs(KktLink& link, const KktLinkArgs& args, const TKktRegister& reg, const QString& history)
{
    constexpr int kTimes = 5;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kTimes; ++i) {
        const std::unique_ptr<THistoryRun> run =
            StartHistoryRun(history, link, args, history_kind::Write, kHistoryFromCli, [](const QString& text) { BenchFail(text); });
        TRunHooks hooks;
        hooks.journal = run.get();
        const TRunResult r = WriteTableRows(TableId::Goods, reg.Grid(TableId::Goods), {1}, link, args, hooks);
        if (!r.ok())
            BenchFail(QStringLiteral("the one-item write failed: ") + r.message);
        if (run)
            run->Finish({});
    }
    return double(t.nsecsElapsed()) / 1e6 / kTimes;
}

// The history's own time for a full goods write, without the line: the plan of 6000 rows (one full
// sync), and each row's mark and confirmation.
std::pair<double, double> JournalOnlyMs(const QString& file, const TGridData& goods)
{
    THistoryRun run(file, THistoryRunInfo{QStringLiteral("/dev/null"), QStringLiteral("20240001"), history_kind::Write, kHistoryFromCli},
                    [](const QString& text) { BenchFail(text); });
    QList<QPair<int, QStringList>> rows;
    for (int n = 1; n <= goods.RowCount() - 1; ++n)
        rows.append({n, TRunBook::RowCells(goods, n)});
    QElapsedTimer t;
    t.start();
    run.Planned(TableId::Goods, rows);
    const double plan = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    for (const auto& [n, cells] : rows) {
        run.Sending(TableId::Goods, n, cells);
        run.Confirmed(TableId::Goods, n);
    }
    run.Finish({});
    return {plan, double(t.nsecsElapsed()) / 1e6};
}

// A history of kRuns runs of kRowsPerRun rows each, made directly.
void FillLargeHistory(const QString& file)
{
    THistoryDb db;
    QString error;
    if (!db.Open(file, error) || !db.Exec("BEGIN", error))
        BenchFail(error);
    TStatement run(db, "INSERT INTO runs(started, port, serial, kind, origin, result) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    TStatement row(db, "INSERT INTO rows(run, part, row, before, after, confirmed) VALUES(?1, 1, ?2, ?3, ?4, 1)");
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    const QString value = QStringLiteral("[\"Товар\",\"\",\"\",\"1.00\",\"1\",\"\"]");
    for (int i = 0; i < kRuns; ++i) {
        run.Bind(1, start.addSecs(i * 3600).toString(Qt::ISODateWithMs)).Bind(2, QStringLiteral("/dev/ttyS%1").arg(i % 8));
        run.Bind(3, QString::number(20240000 + i % 8)).Bind(4, history_kind::Write).Bind(5, kHistoryFromCli);
        run.Bind(6, QStringLiteral("выполнено"));
        if (!run.Run())
            BenchFail(db.LastError());
        const qint64 id = db.LastInsertId();
        for (int r = 1; r <= kRowsPerRun; ++r)
            if (!row.Bind(1, id).Bind(2, qint64(r)).Bind(3, value).Bind(4, value).Run())
                BenchFail(db.LastError());
    }
    if (!db.Exec("COMMIT", error))
        BenchFail(error);
}

}  // namespace

KKT_BENCH(history, "history_goods_write_115200_off", "history_goods_write_115200_on",
          "history_one_row_write_19200_adds_ms", "history_one_row_write_115200_adds_ms",
          "history_unchanged_goods_read_adds_kb", "history_list_first_page_ms", "history_goods_plan_ms",
          "history_goods_row_marks_us", "history_goods_write_overhead_percent")
{
    TestRuntimeDir runtime;
    SimPtyServer server;
    QString error;
    if (!server.start({QStringLiteral("kkt-sim-bench-history"), 0}, &error))
        BenchFail(QStringLiteral("history simulator did not start: ") + error);
    server.setBaud(kBaud);
    KktLink link;
    const KktLinkArgs args = ArgsFor(server.publishedName(), 2000);  // 115200 baud
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));

    TKktRegister reg;
    reg.Grid(TableId::Goods) = SampleGoods();
    // Off, on, off, on: the line's pace drifts less between neighbours than across the run.
    double off = 0, on = 0;
    for (int i = 0; i < 2; ++i) {
        off += GoodsRunSeconds(link, args, reg, false, QString());
        on += GoodsRunSeconds(link, args, reg, false, file);
    }
    out.push_back({QStringLiteral("history_goods_write_115200_off"), off / 2, QStringLiteral("s")});
    out.push_back({QStringLiteral("history_goods_write_115200_on"), on / 2, QStringLiteral("s")});

    // One item: the serial-number question (a 603-byte answer) is most of what the history adds.
    for (const int baud : {19200, 115200}) {
        server.setBaud(baud);
        KktLinkArgs at = args;
        at.speed = baud;
        const double plain = OneRowWriteMs(link, at, reg, QString());
        const double recorded = OneRowWriteMs(link, at, reg, file);
        out.push_back({QStringLiteral("history_one_row_write_%1_adds_ms").arg(baud), recorded - plain, QStringLiteral("ms")});
    }

    // What the register holds is known now; a read of it adds a run and no rows.
    server.setBaud(0);
    TKktRegister read;
    GoodsRunSeconds(link, args, read, true, file);  // the written values in the read's own form
    {
        THistoryDb db;
        if (!db.Open(file, error) || !db.Exec("PRAGMA wal_checkpoint(TRUNCATE)", error))
            BenchFail(error);
    }
    const qint64 before = FileBytes(file);
    GoodsRunSeconds(link, args, read, true, file);
    {
        THistoryDb db;
        if (!db.Open(file, error) || !db.Exec("PRAGMA wal_checkpoint(TRUNCATE)", error))
            BenchFail(error);
    }
    out.push_back({QStringLiteral("history_unchanged_goods_read_adds_kb"), double(FileBytes(file) - before) / 1024,
                   QStringLiteral("KB")});

    const QString large = dir.filePath(QStringLiteral("large.sqlite"));
    FillLargeHistory(large);
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        THistoryDb db;
        QList<THistoryRunEntry> runs;
        THistoryFilter filter;
        filter.limit = 50;
        if (!db.Open(large, error, false) || !ListRuns(db, filter, runs, error) || runs.size() != 50)
            BenchFail(QStringLiteral("listing the large history failed: ") + error);
        QStringList lines;
        for (const THistoryRunEntry& r : runs)
            lines << RunLine(r);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    out.push_back({QStringLiteral("history_list_first_page_ms"), Median(ms), QStringLiteral("ms")});

    const auto [plan, marks] = JournalOnlyMs(dir.filePath(QStringLiteral("journal.sqlite")), reg.Grid(TableId::Goods));
    out.push_back({QStringLiteral("history_goods_plan_ms"), plan, QStringLiteral("ms")});
    out.push_back({QStringLiteral("history_goods_row_marks_us"), marks * 1000 / 6000, QStringLiteral("us")});
    // The history works on the write's own thread between exchanges: its time adds to the write's
    // whole. The paced runs' difference is mostly the line's jitter (a few percent either way).
    out.push_back({QStringLiteral("history_goods_write_overhead_percent"), (plan + marks) / 1000 / (off / 2) * 100,
                   QStringLiteral("%")});
}
