#pragma once
#include "link/kktlink.h"
#include "tables/tablerun.h"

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

    TRunBook(int entries, int exchangesPerEntry, RunStop stop, bool writing, FailureText failure,
             const TRunHooks& hooks);

    // Before an entry; false when the run stops there.
    bool Next() const;
    // After a successful exchange: the progress; false when the run stops there.
    bool Exchanged();
    void EntryDone(int row);
    void RowWritten(int row) const;
    void Pause() const;

    TRunResult Fail(const QString& message, RunSeverity severity = RunSeverity::Error);
    TRunResult Failed(KktResult code, int n);
    TRunResult Stopped();
    TRunResult Done() const { return m_result; }

private:
    bool StopAsked() const;

    RunStop m_stop;
    bool m_writing;
    FailureText m_failure;
    const TRunHooks& m_hooks;
    int m_total = 0;
    int m_done = 0;
    TRunResult m_result;
};
