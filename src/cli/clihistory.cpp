/*
 * Wraps one command's run in the history. The constructor starts the run with the context's
 * history file and link settings. Then With lays the run's journal into progress hooks, and Finish
 * closes the run with the command's message.
 */
#include "cli/clihistory.h"

TCliRun::TCliRun(TCliContext& ctx, const QString& kind, const QString& serial)
    : m_run(StartHistoryRun(ctx.historyFile, ctx.session.Link, ctx.session.LinkArgs(), kind, kHistoryFromCli,
                            [&ctx](const QString& text) {
                                ctx.err << "kkt-cli: " << text << '\n';
                                ctx.err.flush();
                            },
                            serial))
{
}

TRunHooks TCliRun::With(TRunHooks hooks) const
{
    hooks.journal = Journal();
    return hooks;
}

TWholeHooks TCliRun::With(TWholeHooks hooks) const
{
    hooks.journal = Journal();
    return hooks;
}

void TCliRun::Finish(const QString& message)
{
    // m_run can be empty, as with --no-history, and then Finish does nothing.
    if (m_run)
        m_run->Finish(message);
}

THistoryPlace CliHistoryPlace(TCliContext& ctx)
{
    return {ctx.historyFile, kHistoryFromCli};
}
