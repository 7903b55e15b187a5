/*
 * Moves the communication module's parameter rows between the grid and the device, one KktParam
 * exchange per row. Both directions build a TRunBook through GsmRun and then loop over the rows.
 * For each row they ask Next whether to go on, do the exchange, report it with EntryDone and check
 * Exchanged; the result always comes from Stopped, Failed or Done. The device-type row is
 * converted between its text in the grid and its code on the device, and every other row passes as
 * plain text. A KktLinkRun is held for the whole run.
 */
#include "module/gsmtransfer.h"

#include "module/gsmgrid.h"
#include "tables/linkbreak.h"
#include "tables/runbook.h"

namespace {

// The module's run: its own failure messages, a stop looked at before each row.
TRunBook GsmRun(const TGridData& grid, int rows, const TRunHooks& hooks, bool writing, const KktLink& link,
                const KktLinkArgs& args)
{
    // Each failure message names the row and whether it was a write or a read, and is followed by
    // the lines from LinkBreakLines.
    return TRunBook(TableId::Module, grid, rows, 1, RunStop::BeforeEntry, writing,
                    [writing, &link, args](KktResult, int row) {
                        return (writing ? QStringLiteral("ВНИМАНИЕ!\r\nНе удалось записать параметр ")
                                        : QStringLiteral("ВНИМАНИЕ!\r\nНе удалось прочитать параметр ")) +
                               GsmRowCaption(row) + QStringLiteral("!") + LinkBreakLines(link, args, writing);
                    },
                    hooks);
}

}  // namespace

TRunResult WriteGsmParams(KktLink& link, const KktLinkArgs& args, const TGridData& grid, const TRunHooks& hooks)
{
    // A full write goes through the same row writer as a partial one, with the module table's
    // whole range.
    return WriteGsmRows(link, args, grid, WholeRange(TableId::Module), hooks);
}

TRunResult WriteGsmRows(KktLink& link, const KktLinkArgs& args, const TGridData& grid, const QList<int>& rows,
                        const TRunHooks& hooks)
{
    const KktLinkRun linkRun(link);
    TRunBook run = GsmRun(grid, int(rows.size()), hooks, true, link, args);
    // Plan receives the row list before the loop; the book was sized with that list's count.
    run.Plan(rows);
    for (int row : rows) {
        if (!run.Next(row))
            return run.Stopped();
        QString value = row == gsm::DeviceRow ? DeviceCodeFromText(grid.Cell(1, row)) : grid.Cell(1, row);
        const KktResult r = link.KktParam(args, KKT_WRITE, gsm::kTable, static_cast<uint8_t>(row), gsm::kField, value);
        if (r != KKT_OK)
            return run.Failed(r, row);
        run.EntryDone(row);
        if (!run.Exchanged())
            return run.Stopped();
    }
    return run.Done();
}

TRunResult ReadGsmParams(KktLink& link, const KktLinkArgs& args, TGridData& grid, const TRunHooks& hooks)
{
    const KktLinkRun linkRun(link);
    TRunBook run = GsmRun(grid, gsm::kRows, hooks, false, link, args);
    // A read always covers rows 1 to gsm::kRows, whatever is marked.
    for (int row = 1; row <= gsm::kRows; ++row) {
        if (!run.Next(row))
            return run.Stopped();
        QString value;
        const KktResult r = link.KktParam(args, KKT_READ, gsm::kTable, static_cast<uint8_t>(row), gsm::kField, value);
        if (r != KKT_OK)
            return run.Failed(r, row);
        // The device code read from the device is stored in the grid as its display text.
        grid.SetCell(1, row, row == gsm::DeviceRow ? DeviceTextFromCode(value) : value);
        run.EntryDone(row);
        if (!run.Exchanged())
            return run.Stopped();
    }
    return run.Done();
}
