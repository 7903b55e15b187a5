/*
 * Implements the read, write and clear-goods commands on the register's tables. read and write
 * share argument handling that resolves a table name and an A-B row range. read fetches the rows
 * in a history run and saves them as CSV, as a workbook sheet or, for goods, as a goods file.
 * write loads and checks a whole file before WritePartRowsCommand sends the chosen rows.
 * clear-goods needs --yes and may first read goods rows the history lacks. It then clears the
 * goods base and reports how many cleared items the history cannot restore.
 */
#include "cli/commands.h"
#include "cli/clihistory.h"
#include "cli/fleetrun.h"
#include "cli/registerfiles.h"
#include "cli/progressbar.h"
#include "files/csvtable.h"
#include "files/gridfill.h"
#include "files/workbook.h"
#include "history/historyquery.h"
#include "text/conversion.h"
#include "tables/cellcheck.h"
#include "tables/knownrows.h"
#include "tables/maintenance.h"
#include "tables/rangecheck.h"
#include "tables/tablerun.h"

#include <algorithm>

namespace {

const TOptionSpec kRange{QStringLiteral("--range")};
const TOptionSpec kInput{QStringLiteral("--input")};
const TOptionSpec kOutput{QStringLiteral("--output")};
const TOptionSpec kChangedFrom{QStringLiteral("--changed-from")};
const TOptionSpec kDryRun{QStringLiteral("--dry-run"), false};

bool TakeTable(TCliContext& ctx, const QString& command, const QString& name, TableId& id, int& exit)
{
    if (TableByName(name, id))
        return true;
    // The message lists every table name, so a wrong name shows what is accepted.
    exit = ctx.UsageError(QStringLiteral("%1: неизвестная таблица \"%2\" (есть: %3)")
                              .arg(command, name, TableNames().join(QStringLiteral(", "))));
    return false;
}

// "A-B" through the range boxes' own check; the whole table when no range is given.
bool TakeRange(TCliContext& ctx, const QString& command, TableId id, const TParsedArgs& args, int& first,
               int& last, int& exit)
{
    // Without --range, the bounds are 1 and the table's size, which still go through CheckRange.
    const int size = TableDef(id).size;
    QString a = QStringLiteral("1");
    QString b = QString::number(size);
    if (args.values.contains(kRange.name)) {
        const QString text = args.value(kRange.name);
        // The text is split at the first dash: "3-10" gives "3" and "10", and "-5" gives an empty
        // start that CheckRange judges. A text with no dash is refused before CheckRange is
        // reached.
        const qsizetype dash = text.indexOf(u'-');
        if (dash < 0) {
            exit = ctx.UsageError(QStringLiteral("%1: диапазон \"%2\" задаётся как A-B, например 1-%3")
                                      .arg(command, text)
                                      .arg(size));
            return false;
        }
        a = text.left(dash);
        b = text.mid(dash + 1);
    }
    const TRangeCheck range = CheckRange(a, b, size);
    if (range.ok) {
        first = range.first;
        last = range.last;
        return true;
    }
    // An empty message from CheckRange means a bound was not a number; otherwise its own message
    // is shown.
    if (range.message.isEmpty())
        exit = ctx.UsageError(QStringLiteral("%1: в диапазоне \"%2-%3\" должны быть числа").arg(command, a, b));
    else
        exit = ctx.UsageError(range.message);
    return false;
}

// What "read" and "write" start with: their options, the table and the range.
struct TTableArgs {
    TParsedArgs args;
    TableId id = TableId::Operators;
    int first = 0;
    int last = 0;
};

std::optional<TTableArgs> TableCommandArgs(TCliContext& ctx, const QString& command, const QStringList& words,
                                           const QList<TOptionSpec>& files, int& exit)
{
    // Exactly one positional word, the table name, is allowed. --range comes first, followed by
    // the command's own file options.
    const auto args = CommandArgs(ctx, command, words, QList<TOptionSpec>{kRange} + files, 1, 1, exit);
    if (!args)
        return std::nullopt;
    TTableArgs t{*args};
    if (!TakeTable(ctx, command, args->positional[0], t.id, exit) || !TakeRange(ctx, command, t.id, *args, t.first, t.last, exit))
        return std::nullopt;
    return t;
}

}  // namespace

int CmdRead(TCliContext& ctx, const QStringList& words)
{
    const QString command = QStringLiteral("read");
    int exit = kExitOk;
    const auto table = TableCommandArgs(ctx, command, words, {kOutput, kSpreadsheetCsv}, exit);
    if (!table)
        return exit;
    const auto& [args, id, first, last] = *table;
    const QString output = args.value(kOutput.name);
    // No --output means CSV, handed to Emit with the empty name.
    const TFileKind kind = output.isEmpty() ? TFileKind::Csv : FileKindOf(output);
    const bool goodsFile = kind == TFileKind::GoodsDb || kind == TFileKind::Exchange1c;
    const bool book = IsWorkbookFile(output);
    // Any table may go to .csv or a workbook, but goods files are accepted only for goods. For
    // example, goods to a .dbVaro file passes, and operators to the same file is refused.
    if (kind != TFileKind::Csv && !book && !(id == TableId::Goods && goodsFile))
        return ctx.UsageError(QStringLiteral("%1: таблица пишется в файл .csv или .xlsx%2").arg(command,
                                  id == TableId::Goods ? QStringLiteral(", .dbVaro или .1cdb") : QString()));
    // --spreadsheet-csv affects only CSV, so it is refused with a workbook or a goods file.
    if (kind != TFileKind::Csv && args.has(kSpreadsheetCsv.name))
        return ctx.UsageError(QStringLiteral("%1: %2 - только для файла .csv").arg(command, kSpreadsheetCsv.name));

    if (!ctx.LinkReady())
        return kExitUsage;
    TKktRegister reg;
    TGridData& grid = reg.Grid(id);
    TRunResult result;
    {
        TCliRun history(ctx, history_kind::Read);
        TProgressBar bar(ctx.err, ctx.progressBar);
        result = ReadTable(id, grid, reg.locks, first, last, ctx.session.Link, ctx.session.LinkArgs(),
                           history.With(RunBarHooks(bar)));
        history.Finish(result.message);
    }
    if (!result.ok())
        return ctx.Fail(result.message);
    // The workbook gets only this table's sheet. The whole grid is saved, and only rows
    // first..last were read into it.
    if (book) {
        TRegisterParts parts;
        parts.Add(id);
        const QString error = SaveWorkbook(output, reg, parts, nullptr, DescribeCopy(ctx.session.LinkArgs(), nullptr));
        return error.isEmpty() ? kExitOk : ctx.FileError(output, error);
    }
    if (goodsFile) {
        const QString error = SaveGoodsFile(output, kind, grid);
        return error.isEmpty() ? kExitOk : ctx.FileError(output, error);
    }
    // Only rows first..last become CSV records.
    return ctx.Emit(output, FormatCsv(GridCsvRecords(grid, first, last), CsvStyleOf(args)));
}

namespace {

// Loads `file` into the table `id` of a start-up grid set and checks rows first..last as the run
// would: everything the run would refuse is refused before the first exchange, so nothing is half
// written. False with the error told (exit status 2).
bool LoadWriteFile(TCliContext& ctx, const QString& command, TableId id, const QString& file, int first, int last,
                   TKktRegister& reg, int& exit)
{
    TGridData& grid = reg.Grid(id);
    const TFileKind kind = FileKindOf(file);
    QString error;
    // A CSV file goes through the same parse and fill as the module file.
    if (kind == TFileKind::Csv) {
        QByteArray bytes;
        if (!ctx.ReadFile(file, bytes)) {
            exit = kExitUsage;
            return false;
        }
        // The heading row must be this table's: a file of another table is refused here.
        error = FillTableGrid(ParseGridCsv(bytes, grid), id, grid, reg.locks);
    } else if (IsWorkbookFile(file) && (id != TableId::Goods || WorkbookHasSheet(file, id))) {
        // The table's own sheet; a goods book without one is a spreadsheet from 1C, below.
        TRegisterParts parts;
        parts.Add(id);
        error = LoadWorkbook(file, reg, parts).error;
    } else if (id == TableId::Goods && kind != TFileKind::Config && kind != TFileKind::Unknown) {
        error = LoadGoodsFile(file, kind, grid);
    } else {
        exit = ctx.UsageError(QStringLiteral("%1: таблица читается из файла .csv или .xlsx%2").arg(command,
                                  id == TableId::Goods ? QStringLiteral(", .dbVaro, .1cdb, .xls или .xlsx") : QString()));
        return false;
    }
    if (!error.isEmpty()) {
        exit = ctx.FileError(file, error);
        return false;
    }
    // Everything the run would refuse is refused before the first exchange: nothing is half written.
    if (const QString problem = GridWriteProblem(id, grid, first, last); !problem.isEmpty()) {
        exit = ctx.FileError(file, problem);
        return false;
    }
    return true;
}

// The entries a --dry-run would send, one line each: "LABEL: cell, cell, ...".
void ListEntries(TCliContext& ctx, const TGridData& grid, const QList<int>& rows)
{
    // Column 0 of each row is its label, and columns 1 onward are the values sent.
    for (int row : rows) {
        QStringList cells;
        for (int c = 1; c < grid.ColCount(); ++c)
            cells << grid.Cell(c, row);
        ctx.out << grid.Cell(0, row) << QStringLiteral(": ") << cells.join(QStringLiteral(", ")) << '\n';
    }
    ctx.out << QStringLiteral("Будет записано записей: %1.").arg(rows.size()) << '\n';
    ctx.out.flush();
}

}  // namespace

int CmdWrite(TCliContext& ctx, const QStringList& words)
{
    const QString command = QStringLiteral("write");
    int exit = kExitOk;
    const auto table = TableCommandArgs(ctx, command, words, {kInput, kChangedFrom, kDryRun}, exit);
    if (!table)
        return exit;
    const auto& [args, id, first, last] = *table;
    const QString input = args.value(kInput.name);
    if (input.isEmpty())
        return ctx.UsageError(command + QStringLiteral(": нужен --input FILE"));
    const QString before = args.value(kChangedFrom.name);
    const bool dryRun = args.flags.contains(kDryRun.name);

    TKktRegister reg;
    if (!LoadWriteFile(ctx, command, id, input, first, last, reg, exit))
        return exit;
    const TGridData& grid = reg.Grid(id);
    QList<int> rows;
    // Without --changed-from, every row from first to last is sent. With it, the earlier file is
    // loaded and checked the same way, and only rows in that range that differ are kept.
    if (before.isEmpty()) {
        for (int row = first; row <= last; ++row)
            rows.push_back(row);
    } else {
        TKktRegister old;
        if (!LoadWriteFile(ctx, command, id, before, first, last, old, exit))
            return exit;
        rows = ChangedRows(id, old.Grid(id), grid, first, last);
    }
    // The dry run comes before the empty check, so with no differences it lists nothing and
    // reports a count of 0.
    if (dryRun) {
        ListEntries(ctx, grid, rows);
        return kExitOk;
    }
    if (rows.isEmpty()) {
        ctx.Inform(QStringLiteral("Файлы не различаются в диапазоне %1-%2: ничего не записано.").arg(first).arg(last));
        return kExitOk;
    }
    return WritePartRowsCommand(ctx, reg, id, rows, before.isEmpty() ? history_kind::Write : history_kind::WriteChanged);
}

namespace {

// Reads the goods the history does not know before a clear, so that the clear can be taken back.
// False with `exit` set when the read failed: nothing is cleared then.
bool ReadUnknownGoods(TCliContext& ctx, int& exit)
{
    TCliRun history(ctx, history_kind::Read);
    // A null run means no history is kept; the clear goes ahead, since there is nothing to take
    // back either way.
    THistoryRun* run = history.Run();
    if (!run)
        return true;  // no history kept: nothing to take back either way
    // The register must identify itself before its unknown rows can be asked for. A failure ends
    // the run with an error, and nothing is cleared.
    const KktResult asked = run->Identify();
    if (asked != KKT_OK) {
        const QString error = QStringLiteral("Внимание!\r\nОшибка (%1) при запросе регистрационных данных.").arg(asked);
        history.Finish(error);
        exit = ctx.Fail(error);
        return false;
    }
    QList<int> rows;
    if (!run->UnknownRows(TableId::Goods, rows))
        return true;  // the history stopped recording and has said so: nothing it could give back either way
    TKktRegister reg;
    TProgressBar bar(ctx.err, ctx.progressBar);
    TRunHooks hooks;
    // Row counts are turned into a percent for the bar.
    hooks.progress = [&bar](int done, int total) { bar.Show(ProgressPercent(done, total)); };
    const TRunResult r = ReadTableRows(TableId::Goods, rows, reg.Grid(TableId::Goods), reg.locks, ctx.session.Link,
                                        ctx.session.LinkArgs(), history.With(hooks));
    if (!r.ok()) {
        history.Finish(r.message);
        exit = ctx.Fail(r.message + QStringLiteral("\r\nБаза не очищена."));
        return false;
    }
    // A successful read closes the run with an empty message.
    history.Finish({});
    return true;
}

}  // namespace

int CmdClearGoods(TCliContext& ctx, const QStringList& words)
{
    const QString command = QStringLiteral("clear-goods");
    // These two options are specific to this command, so they are declared locally.
    const TOptionSpec yes{QStringLiteral("--yes"), false};
    const TOptionSpec readFirst{QStringLiteral("--read-first"), false};
    int exit = kExitOk;
    const auto args = CommandArgs(ctx, command, words, {yes, readFirst}, 0, 0, exit);
    if (!args)
        return exit;
    // The window asks first; here the question is answered on the command line.
    if (!args->flags.contains(yes.name))
        return ctx.UsageError(command + QStringLiteral(": база товаров в ККТ будет стёрта; подтвердите параметром --yes"));
    if (!ctx.LinkReady())
        return kExitUsage;
    // The read is optional, and a failed read stops the command before the clear.
    if (args->flags.contains(readFirst.name) && !ReadUnknownGoods(ctx, exit))
        return exit;
    TCliRun history(ctx, history_kind::ClearGoods);
    const TRunResult result = ClearBaseInKkt(ctx.session.Link, ctx.session.LinkArgs(), history.Journal());
    // The run is closed with the message only on an error; any other severity closes it with an
    // empty one.
    history.Finish(result.severity == RunSeverity::Error ? result.message : QString());
    if (result.severity == RunSeverity::Error)
        return ctx.Fail(result.message);
    // The items whose contents the history never saw are gone for good: say how many.
    if (THistoryRun* run = history.Run(); run && run->Id() > 0) {
        THistoryDb db;
        QList<THistoryRowChange> rows;
        QString error;
        if (db.Open(ctx.historyFile, error, false) && RunRows(db, run->Id(), rows, error)) {
            const auto lost = std::count_if(rows.begin(), rows.end(), [](const THistoryRowChange& c) { return !c.before; });
            if (lost > 0)
                ctx.err << QStringLiteral("kkt-cli: отменой не вернуть товаров: %1 (история не знала, что в них было; "
                                          "--read-first прочитает их перед очисткой)")
                               .arg(lost)
                        << '\n';
            ctx.err.flush();
        }
    }
    // Any non-error severity ends here with the clear's own message and exit 0.
    ctx.Inform(result.message);
    return kExitOk;
}
