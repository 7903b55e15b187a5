/*
 * Runs the backup and restore commands, which move a whole register to and from an .xlsx book.
 * Each checks its words and files before any exchange. With several ports the work is handed to
 * RunOnPorts; with one port the link is readied and ReadAll or WriteAll runs in a block holding a
 * history run and a progress bar.
 */
#include "cli/commands.h"
#include "cli/clihistory.h"
#include "cli/fleetrun.h"
#include "cli/registerfiles.h"
#include "cli/progressbar.h"
#include "whole/fleetbackup.h"
#include "files/gridfill.h"
#include "files/workbook.h"
#include "tables/knownrows.h"
#include "whole/fleetjobs.h"
#include "whole/wholerun.h"

namespace {

const TOptionSpec kTables{QStringLiteral("--tables")};
const TOptionSpec kDryRun{QStringLiteral("--dry-run"), false};

// The bar is captured by reference, so the hooks may only be used while the bar lives; every
// caller builds them in the block that holds it.
TWholeHooks BarHooks(TProgressBar& bar)
{
    TWholeHooks hooks;
    hooks.progress = [&bar](const TWholeProgress& p) { bar.Show(p.percent); };
    return hooks;
}

// "operators,goods,module" -> parts; false with the error stream told why.
bool TakeParts(TCliContext& ctx, const QString& command, const QString& list, TRegisterParts& parts, int& exit)
{
    // Empty items are skipped, so "goods,,module" or a trailing comma is accepted. Each name is
    // trimmed, and its place in PartNames is its TableId.
    for (const QString& word : list.split(u',', Qt::SkipEmptyParts)) {
        const QString name = word.trimmed();
        const qsizetype i = PartNames().indexOf(name);
        if (i < 0) {
            exit = ctx.UsageError(QStringLiteral("%1: неизвестная таблица \"%2\" (есть: %3)")
                                      .arg(command, name, PartNames().join(QStringLiteral(", "))));
            return false;
        }
        parts.Add(TableId(i));
    }
    // A list made only of commas names nothing, which is a usage error (status 2).
    if (parts.Empty()) {
        exit = ctx.UsageError(command + QStringLiteral(": в --tables не названо ни одной таблицы"));
        return false;
    }
    return true;
}

// The restore's dry run: what the register holds now against the book, entry by entry.
int PrintChanges(TCliContext& ctx, const TKktRegister& book, const TRegisterParts& parts)
{
    // Only the chosen parts are read, without registration data. No history run is started, since
    // nothing is written.
    TKktRegister held;
    TWholeResult result;
    {
        // The block ends the bar before the report lines reach the output stream.
        TProgressBar bar(ctx.err, ctx.progressBar);
        result = ReadAll(ctx.session.Link, ctx.session.LinkArgs(), held, nullptr, BarHooks(bar), parts);
    }
    if (!result.ok())
        return ctx.Fail(result.message);
    for (int i = 0; i < kPartCount; ++i) {
        const TableId id = TableId(i);
        if (!parts.Has(id))
            continue;
        // Entries compare as the register takes them, as a changed-only write does.
        QStringList labels;
        const TGridData& wanted = book.Grid(id);
        // Rows 1 to the table's size are compared. Each changed row is named by column 0 of the
        // book's grid, so two changed goods give a line such as "goods: изменятся 2: 5, 12".
        for (int row : ChangedRows(id, held.Grid(id), wanted, 1, TableDef(id).size))
            labels.append(wanted.Cell(0, row));
        ctx.out << PartName(id) << ": "
                << (labels.isEmpty() ? QStringLiteral("без изменений")
                                     : QStringLiteral("изменятся %1: %2").arg(labels.size()).arg(labels.join(QStringLiteral(", "))))
                << '\n';
    }
    ctx.out.flush();
    return kExitOk;
}

}  // namespace

int CmdBackup(TCliContext& ctx, const QStringList& words)
{
    const QString command = QStringLiteral("backup");
    int exit = kExitOk;
    const auto args = CommandArgs(ctx, command, words, {}, 1, 1, exit);
    if (!args)
        return exit;
    const QString output = args->positional[0];
    if (!IsWorkbookFile(output))
        return ctx.UsageError(command + QStringLiteral(": копия пишется в книгу .xlsx"));
    // Both name checks run before RunOnPorts. A pattern that names no register, or two registers
    // that would get one file, stop the command with status 2 before any register is touched.
    if (ctx.SeveralPorts()) {
        // A book per register: the name must tell them apart.
        if (!FleetPatternNamesEach(output))
            return ctx.UsageError(command + QStringLiteral(": с несколькими портами имя книги должно содержать {serial}, {port} "
                                                           "или {name}, например shop-{serial}.xlsx"));
        if (const QString clash = FleetFileClash(output, ListedRegisters(ctx)); !clash.isEmpty())
            return ctx.UsageError(command + QStringLiteral(": две ККТ получили бы одну книгу \"%1\": добавьте в имя {serial}").arg(clash));
        return RunOnPorts(ctx, BackupJob(output, CliHistoryPlace(ctx)));
    }
    if (!ctx.LinkReady())
        return kExitUsage;
    TKktRegister reg;
    RegistrationData registration;
    TWholeResult result;
    {
        // The history run is finished inside the block, before the book is saved, so it records
        // the read's result, not the save's.
        TCliRun history(ctx, history_kind::Read);
        TProgressBar bar(ctx.err, ctx.progressBar);
        result = ReadAll(ctx.session.Link, ctx.session.LinkArgs(), reg, &registration, history.With(BarHooks(bar)));
        history.Finish(result.message);
    }
    // A copy that is not whole is no copy: nothing is written.
    if (!result.ok())
        return ctx.Fail(result.message);
    const QString error = SaveWorkbook(output, reg, TRegisterParts::All(), &registration,
                                       DescribeCopy(ctx.session.LinkArgs(), &registration));
    return error.isEmpty() ? kExitOk : ctx.FileError(output, error);
}

int CmdRestore(TCliContext& ctx, const QStringList& words)
{
    const QString command = QStringLiteral("restore");
    int exit = kExitOk;
    const auto args = CommandArgs(ctx, command, words, {kTables, kDryRun}, 1, 1, exit);
    if (!args)
        return exit;
    const QString input = args->positional[0];
    // By default every part of the book is restored; --tables replaces that set with only the
    // parts it names.
    TRegisterParts listed = TRegisterParts::All();
    if (args->has(kTables.name)) {
        listed = {};
        if (!TakeParts(ctx, command, args->value(kTables.name), listed, exit))
            return exit;
    }

    // The whole book is checked before the first exchange: nothing is half restored.
    TKktRegister reg;
    const TWorkbookLoad load = LoadWorkbook(input, reg, listed);
    if (!load.ok())
        return ctx.FileError(input, load.error);
    // A table named in --tables must have its sheet. Without --tables, a missing sheet is simply
    // absent from load.parts and is not written.
    for (int i = 0; i < kPartCount; ++i) {
        const TableId id = TableId(i);
        if (args->has(kTables.name) && listed.Has(id) && !load.parts.Has(id))
            return ctx.FileError(input, QStringLiteral("в книге нет листа \"%1\"").arg(TableDef(id).caption));
    }
    if (const QString problem = WorkbookWriteProblem(reg, load.parts); !problem.isEmpty())
        return ctx.FileError(input, problem);

    if (ctx.SeveralPorts()) {
        // The dry run compares the book with one register's current content, so it is refused when
        // several ports are named.
        if (args->flags.contains(kDryRun.name))
            return ctx.UsageError(command + QStringLiteral(": --dry-run сравнивает книгу с одной ККТ"));
        return RunOnPorts(ctx, WriteAllJob(reg, load.parts, WorkbookSerial(input), CliHistoryPlace(ctx), history_kind::Restore));
    }
    if (!ctx.LinkReady())
        return kExitUsage;
    // The dry run comes after LinkReady, so it reads the register with the command line's link
    // options.
    if (args->flags.contains(kDryRun.name))
        return PrintChanges(ctx, reg, load.parts);
    TWholeResult result;
    {
        TCliRun history(ctx, history_kind::Restore);
        TProgressBar bar(ctx.err, ctx.progressBar);
        // Only the parts in load.parts are written. A failed write still finishes the history run
        // with its message before status 1 is returned.
        result = WriteAll(ctx.session.Link, ctx.session.LinkArgs(), reg, history.With(BarHooks(bar)), load.parts);
        history.Finish(result.message);
    }
    return result.ok() ? kExitOk : ctx.Fail(result.message);
}
