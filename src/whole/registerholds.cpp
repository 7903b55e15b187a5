/*
 * Brings rows the register is said to hold into the window's grids. Per part, a fresh start-up
 * grid judges whether a row was edited, and a scratch grid, begun as a copy of it, collects the
 * register's values for the known-rows record.
 */
#include "whole/registerholds.h"

#include "history/historyrow.h"
#include "tables/runbook.h"

void TRegisterHolds::Row(TableId part, int row, const QStringList& cells)
{
    std::optional<TGridData>& fresh = m_fresh[size_t(part)];
    if (!fresh) {
        fresh = InitGrid(part);
        m_scratch[size_t(part)] = *fresh;
    }
    TGridData& grid = m_reg.Grid(part);
    TKnownRows& known = m_reg.Known(part);
    // A row never read or written counts as edited when its cells differ from the fresh grid's.
    const bool edited = known.IsMarked(row) ||
                        (!known.IsKnown(row) && TRunBook::RowCells(grid, row) != TRunBook::RowCells(*fresh, row));
    TGridData& held = *m_scratch[size_t(part)];
    PutRowCells(held, row, cells);
    known.Remember(held, row);
    if (!edited)
        PutRowCells(grid, row, cells);
    else
        known.Update(grid, row);
}
