/*
 * Runs one job on several registers at once and keeps a block of per-register progress lines on
 * the error stream while the job's threads report. RunOnPorts refuses repeated ports, builds the
 * register list from the command line, and wires TFleetLines into the fleet's started, progress
 * and finished hooks. After RunFleet it prints the result table to the output stream, prints
 * history problems to the error stream, and picks the exit status. WritePartRowsCommand chooses
 * between that fleet path and a single-register write with its own progress bar and history run.
 */
#include "cli/fleetrun.h"

#include "cli/clihistory.h"
#include "cli/progressbar.h"
#include "whole/fleetjobs.h"
#include "whole/partrun.h"

#include <QMutex>

namespace {

// One line per register, redrawn in place: the cursor goes back up over the block and each line is
// written anew. A register beyond the number worked at a time says that it waits its turn. Called
// from the registers' threads.
class TFleetLines {
public:
    TFleetLines(QTextStream& stream, bool enabled, const QList<TFleetRegister>& registers, int jobs)
        : m_stream(stream), m_enabled(enabled)
    {
        for (const TFleetRegister& r : registers)
            m_labels << (r.name.isEmpty() ? r.link.port : r.link.port + QStringLiteral("  ") + r.name);
        for (const QString& label : m_labels)
            m_width = qMax(m_width, label.size());
        m_percent = QList<int>(registers.size(), -1);
        for (int i = 0; i < registers.size(); ++i)
            m_lines << Line(i, i < jobs ? TProgressBar::Render(0) : QStringLiteral("ждёт очереди"));
        // When disabled, the lines are still kept in memory, but nothing is written now or later
        // in Set.
        if (!m_enabled)
            return;
        for (const QString& line : m_lines)
            m_stream << line << '\n';
        m_stream.flush();
    }

    // A start is passed through Progress with a default-constructed report and replaces the
    // waiting text whenever its percent differs from the stored one.
    void Started(int index) { Progress(index, {}); }
    void Progress(int index, const TWholeProgress& p)
    {
        QMutexLocker lock(&m_mutex);
        // Only a change of percent redraws; a changed part name with the same percent is not
        // shown.
        if (p.percent == m_percent[index])
            return;
        m_percent[index] = p.percent;
        Set(index, TProgressBar::Render(p.percent) + (p.part.isEmpty() ? QString() : QLatin1Char(' ') + p.part));
    }
    void Finished(int index, const TFleetReport& r)
    {
        QMutexLocker lock(&m_mutex);
        // A failed register keeps the last percent it reached. qMax turns -1 (never reported) into
        // an empty bar.
        Set(index, TProgressBar::Render(r.ok ? 100 : qMax(0, m_percent[index])) +
                       (r.ok ? QStringLiteral(" готово") : QStringLiteral(" ошибка")));
    }

private:
    QString Line(int index, const QString& state) const { return m_labels[index].leftJustified(m_width + 2) + state; }
    // Callers hold m_mutex, so the escape sequences of two threads never interleave on the stream.
    void Set(int index, const QString& state)
    {
        m_lines[index] = Line(index, state);
        if (!m_enabled)
            return;
        // Up over the block, then every line cleared and written again.
        m_stream << QStringLiteral("\x1b[%1A").arg(m_lines.size());
        // \r goes back to the first column and ESC[2K erases the whole line, so a new state
        // shorter than the old one leaves nothing behind.
        for (const QString& line : m_lines)
            m_stream << "\r\x1b[2K" << line << '\n';
        m_stream.flush();
    }

    QMutex m_mutex;
    QTextStream& m_stream;
    bool m_enabled;
    QStringList m_labels;
    qsizetype m_width = 0;
    QStringList m_lines;
    QList<int> m_percent;
};

}  // namespace

// Names are matched to ports by index. value(i) gives an empty name when the list is shorter, and
// such a register is labelled by its port alone.
QList<TFleetRegister> ListedRegisters(const TCliContext& ctx)
{
    QList<TFleetRegister> registers;
    for (qsizetype i = 0; i < ctx.Ports().size(); ++i) {
        KktLinkArgs args = ctx.session.LinkArgs();
        args.port = ctx.Ports()[i];
        registers.append({args, ctx.linkOptions.names.value(i)});
    }
    return registers;
}

int RunOnPorts(TCliContext& ctx, const TFleetJob& job)
{
    const QStringList ports = ctx.Ports();
    // RepeatedPort yields a port named more than once, or an empty string when each port is
    // distinct.
    if (const QString twice = RepeatedPort(ports); !twice.isEmpty())
        return ctx.UsageError(QStringLiteral("порт \"%1\" назван дважды: у каждой ККТ свой порт").arg(twice));
    if (!ctx.LinkReady())
        return kExitUsage;
    const QList<TFleetRegister> registers = ListedRegisters(ctx);
    // Progress lines go to the error stream and the final table to the output stream, so
    // redirecting the output keeps only the table.
    TFleetLines lines(ctx.err, ctx.progressBar, registers, ctx.linkOptions.jobs);
    TFleetHooks hooks;
    hooks.jobs = ctx.linkOptions.jobs;
    hooks.started = [&lines](int index) { lines.Started(index); };
    hooks.progress = [&lines](int index, const TWholeProgress& p) { lines.Progress(index, p); };
    hooks.finished = [&lines](int index, const TFleetReport& r) { lines.Finished(index, r); };
    const QList<TFleetReport> reports = RunFleet(registers, job, hooks);
    for (const QString& line : FleetTable(reports))
        ctx.out << line << '\n';
    ctx.out.flush();
    // History problems are listed after the table. They do not affect the exit status, which
    // depends only on `ok`.
    for (const TFleetReport& r : reports)
        if (!r.historyProblem.isEmpty())
            ctx.err << "kkt-cli: " << r.link.port << ": " << r.historyProblem << '\n';
    ctx.err.flush();
    for (const TFleetReport& r : reports)
        if (!r.ok)
            return kExitSomeFailed;
    return kExitOk;
}

int WritePartRowsCommand(TCliContext& ctx, const TKktRegister& reg, TableId id, const QList<int>& rows,
                         const QString& kind)
{
    // With several ports the rows go out as a fleet job; otherwise the one register is written
    // directly with a progress bar.
    if (ctx.SeveralPorts())
        return RunOnPorts(ctx, WriteRowsJob(reg, {{id, rows}}, CliHistoryPlace(ctx), kind));
    if (!ctx.LinkReady())
        return kExitUsage;
    TRunResult result;
    {
        TCliRun history(ctx, kind);
        TProgressBar bar(ctx.err, ctx.progressBar);
        result = WritePartRows(id, reg, rows, ctx.session.Link, ctx.session.LinkArgs(), history.With(RunBarHooks(bar)));
        history.Finish(result.message);
    }
    return result.ok() ? kExitOk : ctx.Fail(result.message);
}
