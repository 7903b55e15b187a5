/*
 * Keeps the bookkeeping for one run of a part. The part's loop calls Next before each entry,
 * Exchanged after each successful exchange and EntryDone when an entry completes, then ends with
 * Done, Fail, Failed or Stopped. Progress counts exchanges. The journal's question is asked on the
 * first Next, and the row told as sending is tracked so that a refusal can withdraw it.
 */
#include "tables/runbook.h"

#include <QThread>
#include <utility>

TRunBook::TRunBook(TableId part, const TGridData& grid, int entries, int exchangesPerEntry, RunStop stop,
                   bool writing, FailureText failure, const TRunHooks& hooks)
    : m_part(part), m_grid(grid), m_stop(stop), m_writing(writing), m_failure(std::move(failure)), m_hooks(hooks)
{
    m_result.entries = entries;
    // The progress total counts exchanges: 10 operators at 4 exchanges each give 40 steps.
    m_total = entries * exchangesPerEntry;
}

bool TRunBook::StopAsked() const
{
    // Without an aborted hook, no stop is ever asked.
    return m_hooks.aborted && m_hooks.aborted();
}

QStringList TRunBook::RowCells(const TGridData& grid, int row)
{
    QStringList cells;
    for (int col = 1; col < grid.ColCount(); ++col)
        cells << grid.Cell(col, row);
    return cells;
}

bool TRunBook::Next(int row)
{
    // A BeforeEntry run checks for a stop here; an AfterExchange run checks in Exchanged()
    // instead.
    if (m_stop == RunStop::BeforeEntry && StopAsked())
        return false;
    // Only the first Next asks the journal; m_firstRow lets Stopped report a failed question
    // against that entry.
    if (m_hooks.journal && !m_identified) {
        m_identified = true;
        m_unidentified = m_hooks.journal->Identify();
        m_firstRow = row;
        if (m_unidentified != KKT_OK)
            return false;
        // The planned rows are announced once, after a successful question and before the first
        // Sending.
        if (m_writing && !m_planned.isEmpty()) {
            QList<QPair<int, QStringList>> rows;
            rows.reserve(m_planned.size());
            for (int n : m_planned)
                rows.append({n, RowCells(m_grid, n)});
            m_hooks.journal->Planned(m_part, rows);
        }
    }
    if (m_writing && m_hooks.journal) {
        m_hooks.journal->Sending(m_part, row, RowCells(m_grid, row));
        m_sending = row;
    }
    return true;
}

bool TRunBook::Exchanged()
{
    ++m_done;
    if (m_hooks.progress)
        m_hooks.progress(m_done, m_total);
    // Progress advances even when a stop is honoured right after.
    return m_stop != RunStop::AfterExchange || !StopAsked();
}

void TRunBook::EntryDone(int row)
{
    ++m_result.entriesDone;
    m_sending = 0;
    if (m_hooks.journal) {
        if (m_writing)
            m_hooks.journal->Confirmed(m_part, row);
        else
            m_hooks.journal->Read(m_part, row, RowCells(m_grid, row));
    }
    if (m_hooks.entryDone)
        m_hooks.entryDone(row);
}

void TRunBook::RowWritten(int row) const
{
    if (m_hooks.rowWritten)
        m_hooks.rowWritten(row);
}

void TRunBook::Pause() const
{
    if (m_hooks.pause)
        m_hooks.pause(kAgentPauseMs);
    else
        QThread::msleep(kAgentPauseMs);
}

TRunResult TRunBook::Fail(const QString& message, RunSeverity severity)
{
    // Only a row still marked as sending is withdrawn; EntryDone has already reset it to 0 for
    // finished rows.
    if (m_sending != 0 && m_hooks.journal)
        m_hooks.journal->NotSent(m_part, m_sending);
    m_sending = 0;
    m_result.message = message;
    m_result.severity = severity;
    return m_result;
}

TRunResult TRunBook::Failed(KktResult code, int n)
{
    // The request went out: its row may have changed, and stays told as sending.
    m_result.message = m_failure(code, n);
    m_result.severity = RunSeverity::Error;
    return m_result;
}

TRunResult TRunBook::Stopped()
{
    // A failed journal question takes precedence over a stop request and is reported as that
    // entry's failure.
    if (m_unidentified != KKT_OK)
        return Failed(m_unidentified, m_firstRow);
    m_result.aborted = true;
    const QString text = m_writing ? QStringLiteral("Внимание!\r\nЗапись прервана.\r\nЗаписано записей: %1 из %2.")
                                   : QStringLiteral("Внимание!\r\nЧтение прервано.\r\nПрочитано записей: %1 из %2.");
    return Fail(text.arg(m_result.entriesDone).arg(m_result.entries), RunSeverity::Information);
}
