/*
 * Reads the history file to list runs, show their rows, rebuild what a register held and plan the
 * undo of a run. Each query prepares a TStatement on the THistoryDb, binds its values and steps
 * through the rows; on a failed step it returns false with SQLite's message in `error`. The run
 * queries all share kRunColumns, so RunFrom can read their columns by position. PlanUndo builds on
 * FindRun and RunRows, and KnownNow and UnknownRows read the known table for the register's last
 * known rows.
 */
#include "history/historyquery.h"

#include "history/historyrow.h"
#include "history/processruns.h"
#include "history/historyrun.h"
#include "tables/tablerun.h"

#include <QSet>

namespace {

// Column order is what RunFrom reads by position. `rows` counts only rows marked sent, so rows
// planned by a run cut off before them are left out. The trailing space lets a WHERE clause be
// appended.
const char kRunColumns[] =
    "SELECT r.id, r.started, r.port, r.serial, r.kind, r.origin, r.result,"
    " (SELECT count(*) FROM rows w WHERE w.run = r.id AND w.sent = 1),"
    " (SELECT count(*) FROM rows w WHERE w.run = r.id AND w.confirmed = 1), r.pid, r.incomplete FROM runs r ";

THistoryRunEntry RunFrom(const TStatement& q)
{
    THistoryRunEntry e;
    e.id = q.Int(0);
    e.started = QDateTime::fromString(q.Text(1), Qt::ISODateWithMs);
    e.started.setTimeSpec(Qt::UTC);
    e.port = q.Text(2);
    e.serial = q.Text(3);
    e.kind = q.Text(4);
    e.origin = q.Text(5);
    e.result = q.Text(6);
    e.rows = int(q.Int(7));
    e.confirmed = int(q.Int(8));
    // Text returns a null QString only for an SQL NULL, so a run with an empty but present result
    // is not taken as running; a run without a pid is never running.
    e.running = q.Text(6).isNull() && !q.IsNull(9) && ProcessRuns(q.Int(9));
    e.incomplete = q.Int(10) != 0;
    return e;
}

// Same text form as the started column, UTC with milliseconds, so comparing the strings in SQL
// compares the times.
QString Stamp(const QDateTime& utc)
{
    return utc.toUTC().toString(Qt::ISODateWithMs);
}

bool IsRegistration(const QString& kind)
{
    return kind == history_kind::Registration || kind == history_kind::Reregistration;
}

}  // namespace

bool ListRuns(const THistoryDb& db, const THistoryFilter& filter, QList<THistoryRunEntry>& runs, QString& error)
{
    // Every condition is always there, an empty value letting all through: one statement for all filters.
    QByteArray sql = kRunColumns;
    // An empty bound value makes its condition true. A limit of -1 means no limit to SQLite, so a
    // filter limit of 0 returns every run.
    sql += "WHERE (?1 = '' OR r.serial = ?1) AND (?2 = '' OR r.port = ?2) AND (?3 = '' OR r.started >= ?3)"
           " ORDER BY r.id DESC LIMIT ?4";
    TStatement q(db, sql.constData());
    if (!q.ok()) {
        error = db.LastError();
        return false;
    }
    q.Bind(1, filter.serial).Bind(2, filter.port);
    q.Bind(3, filter.since.isValid() ? Stamp(filter.since) : QString());
    q.Bind(4, qint64(filter.limit > 0 ? filter.limit : -1));
    bool failed = false;
    while (q.Step(&failed))
        runs << RunFrom(q);
    if (failed)
        error = db.LastError();
    return !failed;
}

std::optional<THistoryRunEntry> FindRun(const THistoryDb& db, qint64 id)
{
    QByteArray sql = kRunColumns;
    sql += "WHERE r.id = ?1";
    TStatement q(db, sql.constData());
    // No such run and a failed query both give nullopt.
    if (!q.ok() || !q.Bind(1, id).Step())
        return std::nullopt;
    return RunFrom(q);
}

qint64 LastRunOnPort(const THistoryDb& db, const QString& port)
{
    TStatement q(db, "SELECT max(id) FROM runs WHERE port = ?1");
    // max() over no rows yields one row holding NULL, which Int reads as 0, the "none" answer; a
    // failed query also gives 0.
    return q.ok() && q.Bind(1, port).Step() ? q.Int(0) : 0;
}

qint64 LastRunAsOf(const THistoryDb& db, const QString& serial, const QDateTime& time)
{
    TStatement q(db, "SELECT max(id) FROM runs WHERE serial = ?1 AND started <= ?2");
    return q.ok() && q.Bind(1, serial).Bind(2, Stamp(time)).Step() ? q.Int(0) : 0;
}

bool RunRows(const THistoryDb& db, qint64 run, QList<THistoryRowChange>& rows, QString& error)
{
    // Rowid order is the order the rows were recorded, which PlanUndo relies on to find each row's
    // first and last write.
    TStatement q(db, "SELECT part, row, before, after, confirmed, read, sent FROM rows WHERE run = ?1 ORDER BY rowid");
    if (!q.ok()) {
        error = db.LastError();
        return false;
    }
    q.Bind(1, run);
    bool failed = false;
    while (q.Step(&failed)) {
        const qint64 part = q.Int(0);
        if (part < 0 || part >= kPartCount)
            continue;  // a part of a later program
        THistoryRowChange c;
        c.part = TableId(part);
        c.row = int(q.Int(1));
        if (!q.IsNull(2))
            c.before = RowValueCells(q.Text(2));
        // An after-value that cannot be parsed becomes an empty list, while an unparsable before
        // stays whatever RowValueCells returns.
        c.after = RowValueCells(q.Text(3)).value_or(QStringList());
        c.confirmed = q.Int(4) != 0;
        c.read = q.Int(5) != 0;
        c.sent = q.Int(6) != 0;
        rows << c;
    }
    if (failed)
        error = db.LastError();
    return !failed;
}

QString RunResultText(const THistoryRunEntry& run)
{
    // Running is checked first because a running run also has no result; newlines in a result
    // become spaces to keep the text on one line.
    QString text = run.running            ? QStringLiteral("идёт")
                   : run.result.isEmpty() ? QStringLiteral("прервано")
                                          : QString(run.result).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
    if (run.incomplete)
        text += QStringLiteral(" (история неполная: запись в неё прервалась)");
    return text;
}

QString RunLine(const THistoryRunEntry& run)
{
    const QString serial = run.serial.isEmpty() ? QStringLiteral("зав. № ?") : QStringLiteral("зав. № ") + run.serial;
    QString rows = QStringLiteral("строк: %1").arg(run.rows);
    if (run.confirmed != run.rows)
        rows += QStringLiteral(" (подтверждено %1)").arg(run.confirmed);
    return QStringLiteral("%1  %2  %3  %4  %5 (%6)  %7  %8")
        .arg(run.id)
        .arg(run.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), run.port, serial, run.kind,
             run.origin, rows, RunResultText(run));
}

QString RowChangeLine(const THistoryRowChange& change)
{
    QString line = QStringLiteral("%1  %2: %3 → %4")
                       .arg(HistoryPartName(change.part))
                       .arg(change.row)
                       .arg(RowValueShown(change.before), RowValueShown(change.after));
    // Only one mark is shown: a read row is never called unsent or unconfirmed.
    if (change.read)
        line += QStringLiteral("  (прочитано из ККТ)");
    else if (!change.sent)
        line += QStringLiteral("  (не отправлено: прогон прервался раньше)");
    else if (!change.confirmed)
        line += QStringLiteral("  (не подтверждено: могла и не записаться)");
    return line;
}

bool RegisterUpTo(const THistoryDb& db, const QString& serial, qint64 upTo, TKktRegister& reg,
                  TRegisterParts& parts, QList<TPartlyKnown>& partial, QString& error)
{
    // Only confirmed rows of runs up to `upTo`, in recording order, so a later write of a row
    // overwrites an earlier one in `reg` and the last confirmed value wins.
    TStatement q(db,
                 "SELECT w.part, w.row, w.after FROM rows w JOIN runs r ON r.id = w.run"
                 " WHERE r.serial = ?1 AND r.id <= ?2 AND w.confirmed = 1 ORDER BY w.rowid");
    if (!q.ok()) {
        error = db.LastError();
        return false;
    }
    q.Bind(1, serial).Bind(2, upTo);
    std::array<QSet<int>, kPartCount> seen;
    bool failed = false;
    while (q.Step(&failed)) {
        const qint64 part = q.Int(0);
        const int row = int(q.Int(1));
        if (part < 0 || part >= kPartCount || row < 1 || row > TableDef(TableId(part)).size)
            continue;
        const std::optional<QStringList> cells = RowValueCells(q.Text(2));
        // A value that cannot be parsed is neither put nor counted as seen, so its row stays
        // unknown.
        if (!cells)
            continue;
        PutRowCells(reg.Grid(TableId(part)), row, *cells);
        seen[size_t(part)].insert(row);
    }
    if (failed) {
        error = db.LastError();
        return false;
    }
    // Only `parts` is cleared here; what `reg` held before the call stays in the rows not seen.
    parts = {};
    for (int i = 0; i < kPartCount; ++i) {
        const TableId id = TableId(i);
        // Example: a part of 10 rows with rows 1 to 8 seen goes to `partial` with missing 9 and
        // 10; a part with no row seen is in neither list.
        if (seen[size_t(i)].size() == TableDef(id).size) {
            parts.Add(id);
        } else if (!seen[size_t(i)].isEmpty()) {
            TPartlyKnown p{id, {}};
            for (int row = 1; row <= TableDef(id).size; ++row)
                if (!seen[size_t(i)].contains(row))
                    p.missing << row;
            partial << p;
        }
    }
    return true;
}

QString RowRangesText(const QList<int>& rows)
{
    QStringList ranges;
    // Each stretch is printed as one number when it holds one row, else as "first-last".
    for (const auto& [first, last] : RowStretches(rows))
        ranges << (first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last));
    return ranges.join(QStringLiteral(", "));
}

int TUndoPlan::Rows() const
{
    int n = 0;
    for (const auto& part : parts)
        n += int(part.second.size());
    return n;
}

bool PlanUndo(const THistoryDb& db, qint64 run, TUndoPlan& plan, QString& error)
{
    const std::optional<THistoryRunEntry> entry = FindRun(db, run);
    if (!entry) {
        error = QStringLiteral("в истории нет прогона %1").arg(run);
        return false;
    }
    plan.run = *entry;
    // `plan.run` is filled before this refusal, so the caller still has the run's entry to show.
    if (entry->running) {
        error = QStringLiteral("прогон %1 ещё идёт: вернуть его можно, когда он закончится").arg(run);
        return false;
    }
    if (IsRegistration(entry->kind)) {
        error = QStringLiteral("прогон %1 - %2: регистрация не отменяется").arg(run).arg(entry->kind);
        return false;
    }
    QList<THistoryRowChange> rows;
    if (!RunRows(db, run, rows, error))
        return false;
    if (entry->kind == history_kind::Read) {
        error = QStringLiteral("прогон %1 только читал из ККТ: возвращать нечего").arg(run);
        return false;
    }
    // The first write of a row in the run found what the run overwrote; its last one is what the
    // run left there, and only a confirmed last write says the register holds it.
    std::array<QSet<int>, kPartCount> taken, refused;
    std::array<int, kPartCount> unsent{};
    // `taken` holds rows whose before-value is already in `values`, `refused` rows given up.
    // Example: row 5 written confirmed A→B then confirmed B→C puts A in `values` and C in
    // `written`; if the second write was unconfirmed, row 5 is refused and leaves `taken`, so it
    // is not in `parts` although the grids still hold A and B.
    for (const THistoryRowChange& c : rows) {
        // Counted before the skip below, so unsent rows of a refused row are counted too.
        if (!c.sent)
            ++unsent[size_t(c.part)];
        if (c.read || !c.sent || refused[size_t(c.part)].contains(c.row))
            continue;
        const QString where = QStringLiteral("%1, строка %2").arg(HistoryPartName(c.part)).arg(c.row);
        QString why;
        if (!c.confirmed)
            why = QStringLiteral(": ККТ не подтвердила запись, что в ней - не известно");
        else if (!c.before && !taken[size_t(c.part)].contains(c.row))
            why = QStringLiteral(": что было до записи, не известно");
        if (!why.isEmpty()) {
            plan.unknown << where + why;
            refused[size_t(c.part)].insert(c.row);
            taken[size_t(c.part)].remove(c.row);
            continue;
        }
        if (!taken[size_t(c.part)].contains(c.row))
            PutRowCells(plan.values.Grid(c.part), c.row, *c.before);
        taken[size_t(c.part)].insert(c.row);
        PutRowCells(plan.written.Grid(c.part), c.row, c.after);
    }
    // Left by a run cut off before sending them; after a power cut one of them may have gone after
    // all (its mark lost with the last commits), which only a read can tell.
    for (int i = 0; i < kPartCount; ++i)
        if (unsent[size_t(i)] > 0)
            plan.unknown << QStringLiteral("%1: строк, не отмеченных отправленными, %2: прогон прервался до них "
                                           "(после отключения питания их стоит прочитать из ККТ)")
                                .arg(HistoryPartName(TableId(i)))
                                .arg(unsent[size_t(i)]);
    for (int i = 0; i < kPartCount; ++i) {
        // QSet has no order, hence the sort that gives the ascending rows the header promises.
        QList<int> list(taken[size_t(i)].begin(), taken[size_t(i)].end());
        std::sort(list.begin(), list.end());
        if (!list.isEmpty())
            plan.parts.append({TableId(i), list});
    }
    // A run whose every row was read, unsent-free and untaken would otherwise return an empty
    // plan.
    if (plan.parts.isEmpty() && plan.unknown.isEmpty()) {
        error = QStringLiteral("прогон %1 ничего не записал в ККТ: возвращать нечего").arg(run);
        return false;
    }
    return true;
}

bool KnownNow(const THistoryDb& db, const QString& serial, const TUndoPlan& plan, TKktRegister& now,
              std::array<QSet<int>, kPartCount>& known, QString& error)
{
    // One statement serves every row: Reset after each step rewinds it and clears its bindings
    // before the next row is bound.
    TStatement q(db, "SELECT value FROM known WHERE serial=?1 AND part=?2 AND row=?3");
    if (!q.ok()) {
        error = db.LastError();
        return false;
    }
    for (const auto& [part, rows] : plan.parts) {
        for (int row : rows) {
            q.Bind(1, serial).Bind(2, qint64(part)).Bind(3, qint64(row));
            bool failed = false;
            if (q.Step(&failed)) {
                // A row absent from known, or with a value that cannot be parsed, stays out of
                // `known` and leaves `now` untouched.
                if (const std::optional<QStringList> cells = RowValueCells(q.Text(0))) {
                    PutRowCells(now.Grid(part), row, *cells);
                    known[size_t(part)].insert(row);
                }
            }
            q.Reset();
            if (failed) {
                error = db.LastError();
                return false;
            }
        }
    }
    return true;
}

bool UnknownRows(const THistoryDb& db, const QString& serial, TableId part, QList<int>& rows, QString& error)
{
    // Example: a part of 4 rows with known rows 1 and 3 gives rows 2 and 4.
    TStatement q(db, "SELECT row FROM known WHERE serial=?1 AND part=?2");
    if (!q.ok()) {
        error = db.LastError();
        return false;
    }
    q.Bind(1, serial).Bind(2, qint64(part));
    QSet<int> known;
    bool failed = false;
    while (q.Step(&failed))
        known.insert(int(q.Int(0)));
    if (failed) {
        error = db.LastError();
        return false;
    }
    rows.clear();
    for (int row = 1; row <= TableDef(part).size; ++row)
        if (serial.isEmpty() || !known.contains(row))
            rows << row;
    return true;
}
