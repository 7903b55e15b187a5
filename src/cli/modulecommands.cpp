/*
 * Implements the module command, which reads the register's module parameters into CSV or writes
 * them from a CSV file. A read fetches column 1 of the module grid from a single register in a
 * history run and emits rows 1 to gsm::kRows. A write loads the file into a fresh module grid and
 * may narrow the rows to those that differ from an earlier file given by --changed-from. It can
 * list them with --dry-run, or hand them to WritePartRowsCommand, which also covers several ports.
 */
#include "cli/commands.h"
#include "cli/clihistory.h"
#include "cli/fleetrun.h"
#include "cli/registerfiles.h"
#include "cli/progressbar.h"
#include "files/csvtable.h"
#include "files/gridfill.h"
#include "module/gsmgrid.h"
#include "module/gsmtransfer.h"
#include "tables/knownrows.h"

namespace {

const TOptionSpec kInput{QStringLiteral("--input")};
const TOptionSpec kOutput{QStringLiteral("--output")};
const TOptionSpec kChangedFrom{QStringLiteral("--changed-from")};
const TOptionSpec kDryRun{QStringLiteral("--dry-run"), false};

// The module is handled as one more part of the register, through the same grid and row-writing
// code as the tables.
constexpr TableId kModule = TableId::Module;

// The module's CSV into the register's module grid, or false with the error told.
bool LoadModuleFile(TCliContext& ctx, const QString& file, TKktRegister& reg, int& exit)
{
    QByteArray bytes;
    if (!ctx.ReadFile(file, bytes)) {
        exit = kExitUsage;
        return false;
    }
    TGridData& grid = reg.Grid(kModule);
    // The CSV is parsed against the module grid's shape and filled in under the register's locks.
    // A non-empty error is reported against that file.
    if (const QString error = FillTableGrid(ParseGridCsv(bytes, grid), kModule, grid, reg.locks); !error.isEmpty()) {
        exit = ctx.FileError(file, error);
        return false;
    }
    return true;
}

int ModuleRead(TCliContext& ctx, const TParsedArgs& args)
{
    if (!ctx.LinkReady())
        return kExitUsage;
    TKktRegister reg;
    TRunResult result;
    {
        TCliRun history(ctx, history_kind::Read);
        TProgressBar bar(ctx.err, ctx.progressBar);
        result = ReadGsmParams(ctx.session.Link, ctx.session.LinkArgs(), reg.Grid(kModule), history.With(RunBarHooks(bar)));
        history.Finish(result.message);
    }
    if (!result.ok())
        return ctx.Fail(result.message);
    // Only rows 1 to gsm::kRows of the module grid become CSV records, in the style that the
    // options select.
    return ctx.Emit(args.value(kOutput.name), FormatCsv(GridCsvRecords(reg.Grid(kModule), 1, gsm::kRows), CsvStyleOf(args)));
}

int ModuleWrite(TCliContext& ctx, const TParsedArgs& args)
{
    const QString input = args.value(kInput.name);
    if (input.isEmpty())
        return ctx.UsageError(QStringLiteral("module write: нужен --input FILE"));
    int exit = kExitOk;
    TKktRegister reg;
    if (!LoadModuleFile(ctx, input, reg, exit))
        return exit;
    const TGridData& grid = reg.Grid(kModule);
    // Without --changed-from, every row of the module is written.
    QList<int> rows = WholeRange(kModule);
    const QString before = args.value(kChangedFrom.name);
    if (!before.isEmpty()) {
        TKktRegister old;
        if (!LoadModuleFile(ctx, before, old, exit))
            return exit;
        // With --changed-from, the earlier file is loaded the same way into its own register, and
        // only rows 1 to gsm::kRows that differ between the two grids are kept.
        rows = ChangedRows(kModule, old.Grid(kModule), grid, 1, gsm::kRows);
    }
    // A dry run prints each row's caption and its column 1 value and never checks the link.
    if (args.flags.contains(kDryRun.name)) {
        for (int row : rows)
            ctx.out << GsmRowCaption(row) << QStringLiteral(": ") << grid.Cell(1, row) << '\n';
        ctx.out << QStringLiteral("Будет записано параметров: %1.").arg(rows.size()) << '\n';
        ctx.out.flush();
        return kExitOk;
    }
    // The list can come out empty only when --changed-from found no difference; the command then
    // succeeds without touching the register.
    if (rows.isEmpty()) {
        ctx.Inform(QStringLiteral("Файлы не различаются: ничего не записано."));
        return kExitOk;
    }
    return WritePartRowsCommand(ctx, reg, kModule, rows, before.isEmpty() ? history_kind::Write : history_kind::WriteChanged);
}

}  // namespace

int CmdModule(TCliContext& ctx, const QStringList& words)
{
    const QString command = QStringLiteral("module");
    int exit = kExitOk;
    const auto args = CommandArgs(ctx, command, words, {kInput, kOutput, kSpreadsheetCsv, kChangedFrom, kDryRun}, 1, 1, exit);
    if (!args)
        return exit;
    const QString action = args->positional[0];
    if (action == QLatin1String("read")) {
        // read refuses the options that only write uses, and write refuses the output options, so
        // a misplaced option is reported rather than ignored.
        for (const TOptionSpec& extra : {kInput, kChangedFrom, kDryRun})
            if (args->has(extra.name))
                return ctx.UsageError(QStringLiteral("module read: параметр \"%1\" не нужен").arg(extra.name));
        // A read has one register to come from, so several ports are refused here.
        if (ctx.SeveralPorts())
            return ctx.UsageError(QStringLiteral("module read: параметры читаются из одной ККТ"));
        return ModuleRead(ctx, *args);
    }
    if (action == QLatin1String("write")) {
        for (const TOptionSpec& spec : {kOutput, kSpreadsheetCsv}) {
            if (args->has(spec.name))
                return ctx.UsageError(QStringLiteral("module write: параметр \"%1\" не нужен").arg(spec.name));
        }
        return ModuleWrite(ctx, *args);
    }
    return ctx.UsageError(QStringLiteral("module: неизвестное действие \"%1\" (есть: read, write)").arg(action));
}
