/*
 * TElsewhereWatch keeps the highest run id it has passed in the history database and, on each
 * Look, reads the later runs in id order, collecting those of other processes on the same port.
 * Each sent row of those runs that a read or a confirmation backs is handed to a TRegisterHolds
 * over `reg`; each other sent row is listed as unknown. ReadRowsInto fills such unknown rows from
 * the device, bringing them into `reg` the same way, and PartRowsText names them for a message.
 * Start sets the file that Look opens, so it comes first.
 */
#include "whole/elsewhere.h"

#include "history/historydb.h"
#include "history/historyquery.h"
#include "history/historyrow.h"
#include "history/processruns.h"
#include "module/gsmtransfer.h"
#include "tables/runbook.h"
#include "whole/registerholds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <algorithm>

void TElsewhereWatch::Start(const QString& historyFile)
{
    m_file = historyFile;
    m_seen = 0;
    THistoryDb db;
    QString error;
    // When the file is missing or does not open, m_seen stays 0, so a Look after the file appears
    // takes every run in it.
    if (m_file.isEmpty() || !QFileInfo::exists(m_file) || !db.Open(m_file, error, false))
        return;
    TStatement newest(db, "SELECT max(id) FROM runs");
    if (newest.ok() && newest.Step())
        m_seen = newest.Int(0);
}

TElsewhere TElsewhereWatch::Look(const QString& port, TKktRegister& reg)
{
    TElsewhere found;
    THistoryDb db;
    QString error;
    // A history not made yet is not made by looking.
    if (m_file.isEmpty() || !QFileInfo::exists(m_file) || !db.Open(m_file, error, false))
        return found;
    // The fourth column is 1 for a run with no result yet, that is, one not finished.
    TStatement runs(db, "SELECT id, port, pid, result IS NULL FROM runs WHERE id > ?1 ORDER BY id");
    if (!runs.ok())
        return found;
    runs.Bind(1, m_seen);
    const qint64 own = QCoreApplication::applicationPid();
    QList<qint64> others;
    while (runs.Step()) {
        const qint64 pid = runs.IsNull(2) ? 0 : runs.Int(2);
        // A run is waited for only when it has no result, belongs to another process with a known
        // pid, and that process still runs; a run whose process died without a result is taken as
        // ended. Breaking here leaves m_seen before it: with runs 5, 6, 7 and 6 going, 5 is taken,
        // m_seen becomes 5, and 6 and 7 come at a later Look.
        const bool going = runs.Int(3) != 0 && pid != own && pid != 0 && ProcessRuns(pid);
        if (going)
            break;  // its rows are looked at once it has ended, with the runs after it
        // m_seen moves past every run passed, own runs and other ports included, so no run is
        // looked at twice.
        m_seen = runs.Int(0);
        if (pid != own && runs.Text(1) == port)
            others << m_seen;
    }
    TRegisterHolds holds(reg);
    QMap<TableId, QSet<int>> unknown;
    QSet<qint64> shown;  // each row once, however many runs sent or read it
    for (qint64 id : others) {
        QList<THistoryRowChange> rows;
        const std::optional<THistoryRunEntry> run = FindRun(db, id);
        if (!run || !RunRows(db, id, rows, error))
            continue;
        found.runs << QStringLiteral("прогон %1 (%2) - %3").arg(id).arg(run->origin, run->kind);
        for (const THistoryRowChange& c : rows) {
            if (!c.sent)
                continue;
            // `others` is in id order, so a later read or confirmation clears a row an earlier
            // send left unknown, and a later unconfirmed send marks it unknown again.
            if (c.read || c.confirmed) {
                holds.Row(c.part, c.row, c.after);
                found.shown.Add(c.part);
                // The part goes in the upper 32 bits and the row in the lower: part 2, row 7 gives
                // 2<<32|7, one key per distinct row.
                shown.insert(qint64(c.part) << 32 | c.row);
                unknown[c.part].remove(c.row);
            } else {
                unknown[c.part].insert(c.row);
            }
        }
    }
    found.rows = int(shown.size());
    // QMap yields parts in key order; parts whose every row was later read or confirmed have
    // emptied sets and are left out.
    for (auto it = unknown.cbegin(); it != unknown.cend(); ++it) {
        if (it->isEmpty())
            continue;
        QList<int> list(it->begin(), it->end());
        std::sort(list.begin(), list.end());
        found.unknown.append({it.key(), list});
    }
    return found;
}

// Each part is read into a scratch register first, and only its listed rows are then handed to
// `reg`, so a failing part changes nothing there. Parts before it stay brought in, and entriesDone
// counts every part tried, the failing one included. The Module part is read whole as GSM
// parameters, though only its listed rows are taken.
TRunResult ReadRowsInto(TKktRegister& reg, const QList<QPair<TableId, QList<int>>>& rows, KktLink& link,
                        const KktLinkArgs& args, const TRunHooks& hooks)
{
    // One link run covers every part read.
    const KktLinkRun linkRun(link);
    TKktRegister scratch;
    TRegisterHolds holds(reg);
    TRunResult total;
    for (const auto& [part, list] : rows) {
        const TRunResult r = part == TableId::Module
                                 ? ReadGsmParams(link, args, scratch.Grid(part), hooks)
                                 : ReadTableRows(part, list, scratch.Grid(part), scratch.locks, link, args, hooks);
        total.entriesDone += r.entriesDone;
        if (!r.ok()) {
            total.message = r.message;
            total.severity = r.severity;
            total.aborted = r.aborted;
            return total;
        }
        for (int row : list)
            holds.Row(part, row, TRunBook::RowCells(scratch.Grid(part), row));
    }
    return total;
}

// Parts are joined with "; ", each as its history name, a colon and RowRangesText of its rows.
QString PartRowsText(const QList<QPair<TableId, QList<int>>>& rows)
{
    QStringList parts;
    for (const auto& [part, list] : rows)
        parts << QStringLiteral("%1: %2").arg(HistoryPartName(part), RowRangesText(list));
    return parts.join(QStringLiteral("; "));
}
