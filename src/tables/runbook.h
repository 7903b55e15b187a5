#pragma once
#include "link/kktlink.h"
#include "tables/tablerun.h"

#include <QStringList>

#include <functional>

// Where a part's run looks whether it was asked to stop: the tables after each exchange, the module
// before each of its rows.
enum class RunStop { AfterExchange, BeforeEntry };

// The bookkeeping of one run of a part (a table or the module): its counts, the hooks' turns and the
// result it ends with. A stopped run tells the entries done of the run's entries, whatever the part.
class TRunBook {
public:
    // What a failed exchange for entry `n` says, in the part's own words.
    using FailureText = std::function<QString(KktResult code, int n)>;

    // `grid` is the part's grid the run writes from or reads into.
    TRunBook(TableId part, const TGridData& grid, int entries, int exchangesPerEntry, RunStop stop, bool writing,
             FailureText failure, const TRunHooks& hooks);

    // A write's rows, in the order it sends them: the journal is told them all before the first request.
    void Plan(const QList<int>& rows) { m_planned = rows; }
    // Before entry `row`; false when the run stops there (Stopped() then says why). A write tells
    // the journal what it sends.
    bool Next(int row);
    // After a successful exchange: the progress; false when the run stops there.
    bool Exchanged();
    void EntryDone(int row);
    void RowWritten(int row) const;
    void Pause() const;

    // The run ends with `message`; a row told as sending and refused by a check is told as not sent.
    TRunResult Fail(const QString& message, RunSeverity severity = RunSeverity::Error);
    TRunResult Failed(KktResult code, int n);
    // The run's end where Next() or Exchanged() said stop: asked to stop, or the journal's question
    // before the first request failed (the part's own failure for that entry, with its result).
    TRunResult Stopped();
    TRunResult Done() const { return m_result; }

    // The row's cells as the journal keeps them: every column after the fixed one.
    static QStringList RowCells(const TGridData& grid, int row);

private:
    bool StopAsked() const;

    TableId m_part;
    const TGridData& m_grid;
    RunStop m_stop;
    bool m_writing;
    FailureText m_failure;
    const TRunHooks& m_hooks;
    int m_total = 0;
    int m_done = 0;
    int m_sending = 0;  // the row told to the journal as sending and not yet done
    bool m_identified = false;
    KktResult m_unidentified = KKT_OK;  // the journal's question failed with this, before entry m_firstRow
    int m_firstRow = 0;
    QList<int> m_planned;
    TRunResult m_result;
};
