/*
 * Prepares and describes taking a run back. CheckUndo reads every planned row from the register,
 * while CheckUndoInHistory takes those rows from what the history knows instead. Sort then splits
 * the rows into those still holding what the run wrote and those changed since, comparing both
 * sides after AsRegisterKeeps normalises them. AllUndoRows merges both lists when everything is to
 * go back, and WriteUndo writes the plan's before-values for the chosen rows. UndoRefusal,
 * UndoLines and ChangedSinceLines give the refusal text and the lines shown before asking.
 */
#include "whole/undorun.h"

#include "history/historyrow.h"
#include "module/gsmtransfer.h"
#include "tables/agentlocks.h"
#include "tables/encoding.h"
#include "tables/runbook.h"
#include "text/conversion.h"

namespace {

// A row as the register keeps it, so that what a run wrote and what a read brings back compare
// equal: a goods item's numbers as numbers ("" and "0", "2.00" and "2,00" are the same on the wire),
// an agent through its record (placeholders travel empty), texts without trailing blanks.
QStringList AsRegisterKeeps(TableId part, const QStringList& cells)
{
    // The cells are parsed through a one-row grid, at row 1, so the table's own converters apply.
    TGridData grid = InitGrid(part);
    PutRowCells(grid, 1, cells);
    try {
        if (part == TableId::Goods) {
            KktGoodsItem item = GoodsItemFromRow(grid, 1);
            // Each numeric field becomes the decimal text of its integer value, so a blank cell
            // and " 0" both compare as "0".
            for (QString* number : {&item.barcode, &item.price, &item.section, &item.quantity})
                *number = QString::number(number->trimmed().toLongLong());
            return {item.name.trimmed(), item.barcode, item.marking, item.price, item.section, item.quantity};
        }
        // An agent is rebuilt only from a row that passes CheckAgentRow, by applying its record to
        // an empty register and reading the row back.
        if (part == TableId::Agents && CheckAgentRow(grid, 1)) {
            TKktRegister shaped;
            ApplyAgentRecord(shaped.Grid(part), shaped.locks, AgentRecordFromRow(grid, 1));
            return TRunBook::RowCells(shaped.Grid(part), 1);
        }
    } catch (const ConversionError&) {
    }
    // A row that fails to convert, and any other table, compares as its cells with outer blanks
    // trimmed.
    QStringList kept;
    for (const QString& cell : cells)
        kept << cell.trimmed();
    return kept;
}

bool HoldsWritten(const TUndoPlan& plan, const TKktRegister& now, TableId part, int row)
{
    // Both sides go through the same normalising, so formatting differences between what was sent
    // and what a read returns do not count as a change.
    return AsRegisterKeeps(part, TRunBook::RowCells(now.Grid(part), row)) ==
           AsRegisterKeeps(part, TRunBook::RowCells(plan.written.Grid(part), row));
}

void Sort(const TUndoPlan& plan, TUndoCheck& check)
{
    for (const auto& [part, rows] : plan.parts) {
        TUnsentPart same{part, {}}, other{part, {}};
        // A row counts as untouched only when it was read and still matches; a row that was never
        // read goes with the changed ones.
        for (int row : rows)
            (check.seen[size_t(part)].contains(row) && HoldsWritten(plan, check.now, part, row) ? same : other).rows << row;
        // Empty groups are left out, so each list gets at most one entry per plan part.
        if (!same.rows.isEmpty())
            check.untouched << same;
        if (!other.rows.isEmpty())
            check.changed << other;
    }
}

QString Cells(const TKktRegister& reg, TableId part, int row)
{
    return RowValueShown(TRunBook::RowCells(reg.Grid(part), row));
}

bool Contains(const QList<TUnsentPart>& parts, TableId part, int row)
{
    // Only the first entry for the part is searched.
    for (const TUnsentPart& p : parts)
        if (p.part == part)
            return p.rows.contains(row);
    return false;
}

}  // namespace

int TUndoCheck::Rows(const QList<TUnsentPart>& parts)
{
    int n = 0;
    for (const TUnsentPart& p : parts)
        n += int(p.rows.size());
    return n;
}

TWholeResult CheckUndo(KktLink& link, const KktLinkArgs& args, const TUndoPlan& plan, TUndoCheck& check,
                       const TWholeHooks& hooks)
{
    check = {};
    // Progress is a share of all planned rows: 3 done of 8 gives 37, and a plan without rows
    // reports 100.
    const int total = plan.Rows();
    int done = 0;
    TWholeResult whole;
    for (const auto& [part, rows] : plan.parts) {
        TRunHooks h;
        h.journal = hooks.journal;
        h.aborted = hooks.aborted;
        const auto tell = [&] {
            if (hooks.progress)
                hooks.progress({total > 0 ? done * 100 / total : 100, TableDef(part).caption, -1});
        };
        TRunResult r;
        if (part == TableId::Module) {
            // The module's parameters are few: all of them in one read.
            r = ReadGsmParams(link, args, check.now.Grid(part), h);
            // All module rows count as done at once after the single read.
            done += int(rows.size());
            tell();
        } else {
            for (int row : rows) {
                // Each row is read on its own, from row to the same row, so progress moves per row
                // and a stop reports how many rows were done.
                r = ReadTable(part, check.now.Grid(part), check.now.locks, row, row, link, args, h);
                if (!r.ok())
                    break;
                ++done;
                tell();
            }
        }
        // A stop returns at once; check then holds only the parts read so far, and Sort has not
        // run.
        if (!r.ok())
            return PartStopped(part, r, done);
        // Rows are marked seen only after the read of their whole part succeeded.
        for (int row : rows)
            check.seen[size_t(part)].insert(row);
    }
    Sort(plan, check);
    whole.entries = done;
    return whole;
}

// No register is contacted: the current state is what the history database knows for that serial,
// and fromHistory marks the check as such.
bool CheckUndoInHistory(const THistoryDb& db, const QString& serial, const TUndoPlan& plan, TUndoCheck& check,
                        QString& error)
{
    check = {};
    check.fromHistory = true;
    if (!KnownNow(db, serial, plan, check.now, check.seen, error))
        return false;
    Sort(plan, check);
    return true;
}

TWholeResult WriteUndo(KktLink& link, const KktLinkArgs& args, const TUndoPlan& plan, const QList<TUnsentPart>& parts,
                       const TWholeHooks& hooks)
{
    // Writes plan.values, the rows as they were before the run, for the listed rows only.
    return WriteUnsent(link, args, plan.values, parts, hooks);
}

// Untouched Goods rows 5 and 2 with changed Goods row 3 give one Goods entry with rows 2, 3, 5;
// parts without rows are left out.
QList<TUnsentPart> AllUndoRows(const TUndoCheck& check)
{
    QList<TUnsentPart> all;
    for (int i = 0; i < kPartCount; ++i) {
        TUnsentPart part{TableId(i), {}};
        for (const QList<TUnsentPart>* list : {&check.untouched, &check.changed})
            for (const TUnsentPart& p : *list)
                if (p.part == part.part)
                    part.rows += p.rows;
        std::sort(part.rows.begin(), part.rows.end());
        if (!part.rows.isEmpty())
            all << part;
    }
    return all;
}

// Returns an empty string when the undo may go ahead.
QString UndoRefusal(const TUndoPlan& plan, const QString& registerSerial, const QString& toSerial)
{
    if (registerSerial.isEmpty())
        return QStringLiteral("ККТ не сообщила заводской номер: вернуть прогон %1 некуда").arg(plan.run.id);
    // Without a named target, the run's own register is required.
    const QString wanted = toSerial.isEmpty() ? plan.run.serial : toSerial;
    if (registerSerial == wanted)
        return {};
    if (toSerial.isEmpty())
        return QStringLiteral("прогон %1 был с ККТ зав. № %2, а на порту ККТ зав. № %3; "
                              "чтобы вернуть его в другую ККТ, назовите её: --to-serial %3")
            .arg(plan.run.id)
            .arg(plan.run.serial.isEmpty() ? QStringLiteral("?") : plan.run.serial, registerSerial);
    return QStringLiteral("на порту ККТ зав. № %1, а не %2").arg(registerSerial, toSerial);
}

QStringList ChangedSinceLines(const TUndoPlan& plan, const TUndoCheck& check)
{
    QStringList lines;
    for (const TUnsentPart& p : check.changed)
        for (int row : p.rows) {
            // A changed row that was not read shows as unknown.
            const QString now = check.seen[size_t(p.part)].contains(row) ? Cells(check.now, p.part, row)
                                                                         : QStringLiteral("(не известно)");
            lines << QStringLiteral("%1  %2: изменена после прогона %3: до прогона %4; прогон записал %5; сейчас %6")
                         .arg(HistoryPartName(p.part))
                         .arg(row)
                         .arg(plan.run.id)
                         .arg(Cells(plan.values, p.part, row), Cells(plan.written, p.part, row), now);
        }
    return lines;
}

QStringList UndoLines(const TUndoPlan& plan, const TUndoCheck& check)
{
    QStringList lines;
    for (const auto& [part, rows] : plan.parts)
        for (int row : rows)
            if (Contains(check.untouched, part, row))
                lines << QStringLiteral("%1  %2: %3 → %4")
                             .arg(HistoryPartName(part))
                             .arg(row)
                             .arg(Cells(check.now, part, row), Cells(plan.values, part, row));
    lines += ChangedSinceLines(plan, check);
    for (const QString& why : plan.unknown)
        lines << QStringLiteral("не возвращается: ") + why;
    return lines;
}
