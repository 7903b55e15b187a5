/*
 * Finds the grid rows the register has not received and writes them back to it. UnsentParts scans
 * each part and collects the rows the user's edits left unsent. UnsentQuestion and
 * UnsentDoneMessage put the result into words. WriteUnsent sends those rows part after part over
 * one held link run, adding up the entries written.
 */
#include "whole/unsent.h"

#include "whole/partrun.h"

#include <QStringList>

QString TUnsentPart::Caption() const
{
    return TableDef(part).caption;
}

QList<TUnsentPart> UnsentParts(const TKktRegister& reg)
{
    QList<TUnsentPart> parts;
    for (int i = 0; i < kPartCount; ++i) {
        const TableId id = TableId(i);
        const TGridData& grid = reg.Grid(id);
        const TKnownRows& known = reg.Known(id);
        const TGridData fresh = InitGrid(id);
        TUnsentPart part{id, {}};
        for (int row = 1; row < grid.RowCount(); ++row) {
            // A marked row always counts; an unknown row counts only when it differs from a fresh
            // grid, so untouched defaults are never sent.
            if (known.IsMarked(row) || (!known.IsKnown(row) && !SameRow(id, grid, fresh, row)))
                part.rows << row;
        }
        if (!part.rows.isEmpty())
            parts << part;
    }
    return parts;
}

QString UnsentQuestion(const QList<TUnsentPart>& parts)
{
    QStringList lines{QStringLiteral("Внимание!"), QStringLiteral("Не записано в ККТ:")};
    for (const TUnsentPart& part : parts)
        lines << QStringLiteral("  \"%1\" - записей: %2").arg(part.Caption()).arg(part.rows.size());
    lines << QStringLiteral("Записать в ККТ перед выходом?");
    return lines.join(QStringLiteral("\r\n"));
}

QString UnsentDoneMessage(int entries)
{
    return QStringLiteral("Запись изменённых записей закончена.\r\nЗаписано записей: %1.").arg(entries);
}

TWholeResult WriteUnsent(KktLink& link, const KktLinkArgs& args, const TKktRegister& reg,
                         const QList<TUnsentPart>& parts, const TWholeHooks& hooks)
{
    const KktLinkRun linkRun(link);
    int entries = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const TUnsentPart& part = parts[i];
        if (hooks.progress)
            hooks.progress({int(i * 100 / parts.size()), part.Caption(), -1});
        TRunHooks h = hooks.partHooks ? hooks.partHooks(part.part) : TRunHooks{};
        if (!h.journal)
            h.journal = hooks.journal;
        // Either the part's own stop or the run's stop ends the part.
        h.aborted = [inner = h.aborted, &hooks] { return (inner && inner()) || (hooks.aborted && hooks.aborted()); };
        const TRunResult r = WritePartRows(part.part, reg, part.rows, link, args, h);
        // Added before the check, so a failed part's partial entries still count in the stopped
        // result.
        entries += r.entriesDone;
        if (!r.ok())
            return PartStopped(part.part, r, entries);
    }
    TWholeResult done;
    done.entries = entries;
    return done;
}
