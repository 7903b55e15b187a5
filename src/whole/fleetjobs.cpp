/*
 * Builds the fleet jobs, each a lambda run once per register on that register's thread. Each job,
 * StatusJob aside, first takes the serial through TakeSerial; a refused register gets only a
 * history record of why. Otherwise it opens a history run, runs the whole operation under
 * WatchingFailures so the link's last failure can be worded, fills the report with TakeWholeResult
 * and finishes the run. MarkedParts gathers the rows a register's grids mark, for WriteRowsJob.
 */
#include "whole/fleetjobs.h"

namespace {

// On failure the report's result holds why, and ok stays false.
bool TakeSerial(KktLink& link, const KktLinkArgs& args, TFleetReport& report)
{
    QString why;
    report.serial = ReadSerial(link, args, &why);
    if (report.serial.isEmpty())
        report.result = why;
    return !report.serial.isEmpty();
}

}  // namespace

TFleetJob StatusJob()
{
    // The status check keeps no history run.
    return [](KktLink& link, const KktLinkArgs& args, const TWholeHooks&, TFleetReport& report) {
        if (!TakeSerial(link, args, report))
            return;
        KktStatusInfo info;
        KktCommandReport last;
        const KktResult r = WatchingFailures(link, last, [&] { return link.KktStatus(args, info); });
        report.ok = r == KKT_OK;
        report.result = report.ok ? QStringLiteral("связь есть")
                                  : FleetFailure(QStringLiteral("Ошибка (%1) при запросе состояния.").arg(r), last);
    };
}

std::unique_ptr<THistoryRun> JobHistory(const THistoryPlace& history, KktLink& link, const KktLinkArgs& args,
                                        const QString& kind, TFleetReport& report)
{
    // A history that cannot be written only sets historyProblem; the job goes on.
    return StartHistoryRun(history.file, link, args, kind, history.origin,
                           [&report](const QString& text) { report.historyProblem = text; }, report.serial);
}

// A register that did not give its serial number got nothing; its run is recorded with why.
void RecordRefused(const THistoryPlace& history, const KktLinkArgs& args, const QString& kind, TFleetReport& report)
{
    // With no history file, nothing is recorded.
    if (history.file.isEmpty())
        return;
    THistoryRun run(history.file, {args.port, QString(), kind, history.origin},
                    [&report](const QString& text) { report.historyProblem = text; });
    run.Finish(report.result);
}

TFleetJob WriteRowsJob(const TKktRegister& reg, const QList<TUnsentPart>& parts, const THistoryPlace& history,
                       const QString& kind)
{
    // `reg` is captured by reference and the rest by copy.
    return [&reg, parts, history, kind](KktLink& link, const KktLinkArgs& args, const TWholeHooks& hooks,
                                        TFleetReport& report) {
        if (!TakeSerial(link, args, report))
            return RecordRefused(history, args, kind, report);
        const std::unique_ptr<THistoryRun> run = JobHistory(history, link, args, kind, report);
        qsizetype all = 0;
        for (const TUnsentPart& part : parts)
            all += part.rows.size();
        TWholeHooks h;
        h.aborted = hooks.aborted;
        h.journal = run.get();
        // The share of all rows written, entry by entry.
        h.partHooks = [&hooks, &parts, all](TableId id) {
            qsizetype before = 0;
            qsizetype rows = 0;
            for (const TUnsentPart& part : parts) {
                if (part.part == id) {
                    rows = part.rows.size();
                    break;
                }
                before += part.rows.size();
            }
            TRunHooks run;
            if (hooks.progress && all > 0)
                run.progress = [&hooks, id, before, rows, all](int done, int total) {
                    const double written = double(before) + (total > 0 ? double(done) / total * double(rows) : 0.0);
                    hooks.progress({int(written * 100 / double(all)), TableDef(id).caption, -1});
                };
            return run;
        };
        KktCommandReport last;
        const TWholeResult r = WatchingFailures(link, last, [&] { return WriteUnsent(link, args, reg, parts, h); });
        TakeWholeResult(r, last, QStringLiteral("записано"), report);
        if (run)
            run->Finish(r.message);
    };
}

TFleetJob WriteAllJob(const TKktRegister& reg, const TRegisterParts& parts, const QString& sourceSerial,
                      const THistoryPlace& history, const QString& kind)
{
    return [&reg, parts, sourceSerial, history, kind](KktLink& link, const KktLinkArgs& args, const TWholeHooks& hooks,
                                                TFleetReport& report) {
        // Set before the serial is asked for, so the table shows the source even for a register
        // that refused.
        report.sourceSerial = sourceSerial;
        if (!TakeSerial(link, args, report))
            return RecordRefused(history, args, kind, report);
        const std::unique_ptr<THistoryRun> run = JobHistory(history, link, args, kind, report);
        // The caller's hooks are kept whole, its progress included; only the journal is added.
        TWholeHooks h = hooks;
        h.journal = run.get();
        KktCommandReport last;
        const TWholeResult r = WatchingFailures(link, last, [&] { return WriteAll(link, args, reg, h, parts); });
        TakeWholeResult(r, last, QStringLiteral("записано"), report);
        if (run)
            run->Finish(r.message);
    };
}

QList<TUnsentPart> MarkedParts(const TKktRegister& reg)
{
    QList<TUnsentPart> parts;
    for (int i = 0; i < kPartCount; ++i) {
        const TableId id = TableId(i);
        // Rows 1 to the table's size are scanned; parts with no marked row are left out, and the
        // rest follow TableId order.
        const QList<int> rows = reg.Known(id).MarkedRows(1, TableDef(id).size);
        if (!rows.isEmpty())
            parts.append({id, rows});
    }
    return parts;
}
