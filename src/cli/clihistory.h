#pragma once
#include "cli/clicontext.h"
#include "history/historyrun.h"
#include "tables/tablerun.h"
#include "whole/wholerun.h"

#include <memory>

// A command's run in the history, started once the link is ready (the register is asked for its
// serial number first) and finished with the command's result. Does nothing with --no-history; a
// history that cannot be written is told once on the error stream and the command goes on.
class TCliRun {
public:
    TCliRun(TCliContext& ctx, const QString& kind, const QString& serial = {});

    TRunJournal* Journal() const { return m_run.get(); }
    THistoryRun* Run() const { return m_run.get(); }
    TRunHooks With(TRunHooks hooks) const;
    TWholeHooks With(TWholeHooks hooks) const;
    // `message`: the command's failure or words, empty when it went through.
    void Finish(const QString& message);

private:
    std::unique_ptr<THistoryRun> m_run;
};

// Where the registers of several ports record their runs (each in a connection of its own).
THistoryPlace CliHistoryPlace(TCliContext& ctx);
