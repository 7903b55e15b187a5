/*
 * Implements the history and undo commands on the history database. history lists runs with
 * filters, shows one run's row changes, or exports the register's state up to a run, or up to a
 * time for a serial number, as an .xlsx workbook. undo plans how to take back a run's writes and
 * checks which rows changed since then, against the register or, with --quick, the history alone.
 * It then writes back the unchanged rows, or every row with --force. Both commands first open an
 * existing history and resolve a RUN word through TakeRun.
 */
#include "cli/clihistory.h"
#include "cli/commands.h"
#include "cli/progressbar.h"
#include "files/workbook.h"
#include "history/historyquery.h"
#include "history/historyrow.h"
#include "whole/undorun.h"

namespace {

const TOptionSpec kSerial{QStringLiteral("--serial")};
const TOptionSpec kSince{QStringLiteral("--since")};
const TOptionSpec kPort{QStringLiteral("--port")};
const TOptionSpec kLimit{QStringLiteral("--limit")};
const TOptionSpec kAsOf{QStringLiteral("--as-of")};
const TOptionSpec kToSerial{QStringLiteral("--to-serial")};
// Options given `false` take no value; they are tested through args.flags rather than read with
// value().
const TOptionSpec kDryRun{QStringLiteral("--dry-run"), false};
const TOptionSpec kForce{QStringLiteral("--force"), false};
const TOptionSpec kQuick{QStringLiteral("--quick"), false};
const TOptionSpec kPartial{QStringLiteral("--partial"), false};
// How many runs a listing shows when --limit is not given.
constexpr int kDefaultLimit = 50;

// The history named by --history (or the default one), which must exist: nothing is made by looking.
bool OpenHistory(TCliContext& ctx, THistoryDb& db, int& exit)
{
    // An empty history file name means the history is off; this is reported as a usage error, not
    // a file error.
    if (ctx.historyFile.isEmpty()) {
        exit = ctx.UsageError(QStringLiteral("история не ведётся (--no-history)"));
        return false;
    }
    QString error;
    if (!db.Open(ctx.historyFile, error, false)) {
        exit = ctx.FileError(ctx.historyFile, error);
        return false;
    }
    return true;
}

// "2026-12-13", "2026-12-13 10:15" or "2026-12-13T10:15:30", local time.
QDateTime TakeTime(const QString& text)
{
    // Each format must match the whole trimmed text, and the first that does wins. A text with
    // hours and minutes but no seconds fails the first two formats and matches the third. When
    // none matches, the result is an invalid QDateTime, which callers report as a usage error.
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                                  QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-ddTHH:mm"),
                                  QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime t = QDateTime::fromString(text.trimmed(), format);
        if (t.isValid())
            return t;
    }
    return {};
}

// RUN: a number, or "last" for the newest run on the port of --port.
std::optional<THistoryRunEntry> TakeRun(TCliContext& ctx, const THistoryDb& db, const QString& word, const QString& port,
                                        int& exit)
{
    qint64 run = 0;
    // "last" uses the --port value, or else the first port of the command line; with neither, it
    // is refused.
    if (word == QLatin1String("last")) {
        const QString on = !port.isEmpty() ? port : ctx.Ports().value(0);
        if (on.isEmpty()) {
            exit = ctx.UsageError(QStringLiteral("last - последний прогон на порту: задайте --port"));
            return std::nullopt;
        }
        run = LastRunOnPort(db, on);
        // LastRunOnPort yields zero or less when the port has no run in the history.
        if (run <= 0) {
            exit = ctx.UsageError(QStringLiteral("в истории нет прогонов на порту \"%1\"").arg(on));
            return std::nullopt;
        }
    } else {
        bool ok = false;
        // Any other word must be a positive integer; zero and negatives are refused like
        // non-numbers.
        run = word.toLongLong(&ok);
        if (!ok || run <= 0) {
            exit = ctx.UsageError(QStringLiteral("номер прогона \"%1\" - не число (или last)").arg(word));
            return std::nullopt;
        }
    }
    // Both branches end here, so a well-formed number that names no run is also refused. `exit` is
    // set only on that failure.
    std::optional<THistoryRunEntry> entry = FindRun(db, run);
    if (!entry)
        exit = ctx.UsageError(QStringLiteral("в истории нет прогона %1").arg(run));
    return entry;
}

// Serial and port filters are passed as given, possibly empty. --limit accepts zero, and only a
// negative or non-numeric value is refused.
int ListHistory(TCliContext& ctx, const THistoryDb& db, const TParsedArgs& args)
{
    THistoryFilter filter;
    filter.serial = args.value(kSerial.name);
    filter.port = args.value(kPort.name);
    filter.limit = kDefaultLimit;
    if (args.has(kSince.name)) {
        filter.since = TakeTime(args.value(kSince.name));
        if (!filter.since.isValid())
            return ctx.UsageError(QStringLiteral("history: --since \"%1\" - не дата (ГГГГ-ММ-ДД [ЧЧ:ММ[:СС]])")
                                      .arg(args.value(kSince.name)));
    }
    if (args.has(kLimit.name)) {
        bool ok = false;
        filter.limit = args.value(kLimit.name).toInt(&ok);
        if (!ok || filter.limit < 0)
            return ctx.UsageError(QStringLiteral("history: --limit \"%1\" - не число").arg(args.value(kLimit.name)));
    }
    QList<THistoryRunEntry> runs;
    if (QString error; !ListRuns(db, filter, runs, error))
        return ctx.FileError(ctx.historyFile, error);
    for (const THistoryRunEntry& run : runs)
        ctx.out << RunLine(run) << '\n';
    ctx.out.flush();
    return kExitOk;
}

// Prints the run's own line first, then one line per row change that RunRows returns. A history
// read error becomes a file error against the history file.
int ShowRun(TCliContext& ctx, const THistoryDb& db, const THistoryRunEntry& run)
{
    QList<THistoryRowChange> rows;
    if (QString error; !RunRows(db, run.id, rows, error))
        return ctx.FileError(ctx.historyFile, error);
    ctx.out << RunLine(run) << '\n';
    for (const THistoryRowChange& change : rows)
        ctx.out << RowChangeLine(change) << '\n';
    ctx.out.flush();
    return kExitOk;
}

// The positional words include "export" itself, so BOOK is always the last word. With --as-of the
// words must be exactly export BOOK, plus --serial; otherwise they must be export RUN BOOK.
int ExportRun(TCliContext& ctx, const THistoryDb& db, const TParsedArgs& args)
{
    const QStringList& words = args.positional;
    const QString book = words.last();
    if (!IsWorkbookFile(book))
        return ctx.UsageError(QStringLiteral("history export: книга пишется в файл .xlsx"));
    int exit = kExitOk;
    std::optional<THistoryRunEntry> upTo;
    QString serial;
    if (args.has(kAsOf.name)) {
        if (words.size() != 2 || !args.has(kSerial.name))
            return ctx.UsageError(QStringLiteral("history export --as-of TIME --serial N BOOK.xlsx"));
        const QDateTime time = TakeTime(args.value(kAsOf.name));
        if (!time.isValid())
            return ctx.UsageError(QStringLiteral("history export: --as-of \"%1\" - не дата").arg(args.value(kAsOf.name)));
        serial = args.value(kSerial.name);
        // The run is the one LastRunAsOf picks for that serial and time. FindRun fails when there
        // is none, and that is reported with the given time text.
        upTo = FindRun(db, LastRunAsOf(db, serial, time));
        if (!upTo)
            return ctx.UsageError(QStringLiteral("в истории нет прогонов ККТ зав. № %1 до %2").arg(serial, args.value(kAsOf.name)));
    } else {
        if (words.size() != 3)
            return ctx.UsageError(QStringLiteral("history export RUN BOOK.xlsx"));
        upTo = TakeRun(ctx, db, words[1], args.value(kPort.name), exit);
        if (!upTo)
            return exit;
        serial = upTo->serial;
    }
    TKktRegister reg;
    TRegisterParts parts;
    QList<TPartlyKnown> partial;
    // RegisterUpTo rebuilds the register as of the run: `parts` gets the tables known in full, and
    // `partial` gets the ones with missing rows.
    if (QString error; !RegisterUpTo(db, serial, upTo->id, reg, parts, partial, error))
        return ctx.FileError(ctx.historyFile, error);
    // Left out unless asked for: restoring a book with guessed rows would empty the register's own.
    const bool withPartial = args.has(kPartial.name);
    // Each partly known table is either added to the book with a warning that its missing rows
    // will be written empty, or left out with a hint about --partial.
    for (const TPartlyKnown& p : partial) {
        const QString what = QStringLiteral("%1: не известны строки %2").arg(HistoryPartName(p.part), RowRangesText(p.missing));
        if (withPartial) {
            parts.Add(p.part);
            ctx.err << QStringLiteral("kkt-cli: в книге известное, остальное пусто - ") << what
                    << QStringLiteral(" (восстановление из книги запишет их пустыми)") << '\n';
        } else {
            ctx.err << QStringLiteral("kkt-cli: не в книге (известна не вся таблица) - ") << what
                    << QStringLiteral(" (--partial запишет известные строки)") << '\n';
        }
    }
    ctx.err.flush();
    // When no table is known in full and none was added with --partial, there is nothing to save.
    if (parts.Empty())
        return ctx.UsageError(QStringLiteral("история не знает ни одной таблицы ККТ зав. № %1 целиком").arg(serial));
    // Only the port of the run is set in the source that DescribeCopy is given.
    KktLinkArgs source;
    source.port = upTo->port;
    const QString error = SaveWorkbook(book, reg, parts, nullptr, DescribeCopy(source, nullptr));
    return error.isEmpty() ? kExitOk : ctx.FileError(book, error);
}

}  // namespace

int CmdHistory(TCliContext& ctx, const QStringList& words)
{
    int exit = kExitOk;
    // At most three positional words: an action, and up to two more for show or export.
    const auto args = CommandArgs(ctx, QStringLiteral("history"), words, {kSerial, kSince, kPort, kLimit, kAsOf, kPartial}, 0, 3, exit);
    if (!args)
        return exit;
    THistoryDb db;
    if (!OpenHistory(ctx, db, exit))
        return exit;
    const QString action = args->positional.value(0);
    // With no action, the runs are listed, using the filter options.
    if (action.isEmpty())
        return ListHistory(ctx, db, *args);
    if (action == QLatin1String("show")) {
        // show needs exactly one RUN after the action word. --port applies when RUN is "last".
        if (args->positional.size() != 2)
            return ctx.UsageError(QStringLiteral("history show RUN"));
        const std::optional<THistoryRunEntry> run = TakeRun(ctx, db, args->positional[1], args->value(kPort.name), exit);
        return run ? ShowRun(ctx, db, *run) : exit;
    }
    if (action == QLatin1String("export"))
        return ExportRun(ctx, db, *args);
    return ctx.UsageError(QStringLiteral("history: неизвестное действие \"%1\" (есть: show, export)").arg(action));
}

namespace {

// Where each row of the plan stands: read from the register within `history`'s run, or with --quick
// looked up in the history alone. False when that failed, with `exit` set.
bool CheckRows(TCliContext& ctx, const THistoryDb& db, const TParsedArgs& args, const TUndoPlan& plan,
               const QString& serial, TCliRun& history, TUndoCheck& check, int& exit)
{
    // --quick skips the link entirely. The warning says that changes made outside this program are
    // invisible to such a check.
    if (args.flags.contains(kQuick.name)) {
        if (QString error; !CheckUndoInHistory(db, serial, plan, check, error)) {
            exit = ctx.FileError(ctx.historyFile, error);
            return false;
        }
        ctx.err << QStringLiteral("kkt-cli: сверено только с историей (--quick): изменения, сделанные не этой "
                                  "программой, не видны")
                << '\n';
        ctx.err.flush();
        return true;
    }
    TProgressBar bar(ctx.err, ctx.progressBar);
    TWholeHooks hooks;
    hooks.progress = [&bar](const TWholeProgress& p) { bar.Show(p.percent); };
    // The register is read with a progress bar inside the caller's run. On failure the run is
    // finished here, so the caller only has to return `exit`.
    const TWholeResult read = CheckUndo(ctx.session.Link, ctx.session.LinkArgs(), plan, check, history.With(hooks));
    if (read.ok())
        return true;
    history.Finish(read.message);
    exit = ctx.Fail(read.message);
    return false;
}

}  // namespace

int CmdUndo(TCliContext& ctx, const QStringList& words)
{
    int exit = kExitOk;
    // Exactly one positional word, the RUN. TakeRun gets an empty port, so "last" means the newest
    // run on the first port of the command line.
    const auto args = CommandArgs(ctx, QStringLiteral("undo"), words, {kToSerial, kDryRun, kForce, kQuick}, 1, 1, exit);
    if (!args)
        return exit;
    THistoryDb db;
    if (!OpenHistory(ctx, db, exit))
        return exit;
    const std::optional<THistoryRunEntry> entry = TakeRun(ctx, db, args->positional[0], QString(), exit);
    if (!entry)
        return exit;
    const qint64 run = entry->id;
    TUndoPlan plan;
    // A run that cannot be planned is reported as a usage error, before the link is checked.
    if (QString error; !PlanUndo(db, run, plan, error))
        return ctx.UsageError(error);
    if (!ctx.LinkReady())
        return kExitUsage;
    // The register on the port must be the run's (or the named clone) before anything is written.
    const QString serial = AskSerial(ctx.session.Link, ctx.session.LinkArgs());
    // UndoRefusal gets the plan, the serial number the register reports and the --to-serial value.
    // A non-empty refusal stops the command before any check or write.
    if (const QString refusal = UndoRefusal(plan, serial, args->value(kToSerial.name)); !refusal.isEmpty())
        return ctx.Fail(refusal);
    const bool force = args->flags.contains(kForce.name);
    TUndoCheck check;
    // A dry run reads but never writes. The count it prints is the untouched rows plus, with
    // --force, the changed ones. For example, with 5 untouched and 2 changed rows it prints 5 and
    // notes the 2 left; with --force it prints 7.
    if (args->flags.contains(kDryRun.name)) {
        {
            // Only a read: recorded as one, so what it found is known to the history too.
            TCliRun history(ctx, history_kind::Read, serial);
            if (!CheckRows(ctx, db, *args, plan, serial, history, check, exit))
                return exit;
            history.Finish({});
        }
        for (const QString& line : UndoLines(plan, check))
            ctx.out << line << '\n';
        const int changed = TUndoCheck::Rows(check.changed);
        ctx.out << QStringLiteral("Будет записано записей: %1.").arg(TUndoCheck::Rows(check.untouched) + (force ? changed : 0))
                << '\n';
        if (changed > 0 && !force)
            ctx.out << QStringLiteral("Изменены после прогона и не записываются без --force: %1.").arg(changed) << '\n';
        ctx.out.flush();
        return kExitOk;
    }
    // The plan's `unknown` entries are reasons why some changes cannot be taken back; they are
    // printed as warnings and do not stop the undo.
    for (const QString& why : plan.unknown)
        ctx.err << QStringLiteral("kkt-cli: не возвращается: ") << why << '\n';
    ctx.err.flush();
    if (plan.parts.isEmpty())
        return ctx.Fail(QStringLiteral("прогон %1: ни одной записи, которую можно вернуть").arg(run));
    TWholeResult result;
    QList<TUnsentPart> rows;
    {
        // The undo is recorded as a run of its own, of a kind that names the undone run.
        TCliRun history(ctx, history_kind::Undo(run), serial);
        if (!CheckRows(ctx, db, *args, plan, serial, history, check, exit))
            return exit;
        for (const QString& line : ChangedSinceLines(plan, check))
            ctx.err << (force ? QStringLiteral("kkt-cli: возвращается (--force): ") : QStringLiteral("kkt-cli: оставлена: "))
                    << line << '\n';
        ctx.err.flush();
        // Without --force, only rows unchanged since the run are written; with it, every row from
        // the check is written.
        rows = force ? AllUndoRows(check) : check.untouched;
        // When every row changed after the run and --force is absent, the run is closed with that
        // message and the command fails without writing.
        if (rows.isEmpty()) {
            const QString none = QStringLiteral("прогон %1: все его записи изменены после него; --force вернёт их").arg(run);
            history.Finish(none);
            return ctx.Fail(none);
        }
        TProgressBar bar(ctx.err, ctx.progressBar);
        TWholeHooks hooks;
        hooks.progress = [&bar](const TWholeProgress& p) { bar.Show(p.percent); };
        result = WriteUndo(ctx.session.Link, ctx.session.LinkArgs(), plan, rows, history.With(hooks));
        history.Finish(result.message);
    }
    if (!result.ok())
        return ctx.Fail(result.message);
    QString done = QStringLiteral("Прогон %1 возвращён: записано записей %2.").arg(run).arg(result.entries);
    // The closing message tells how many changed rows were left, only when --force was not given
    // and some exist.
    if (const int left = force ? 0 : TUndoCheck::Rows(check.changed); left > 0)
        done += QStringLiteral(" Оставлены изменённые после него: %1 (--force вернёт и их).").arg(left);
    ctx.Inform(done);
    return kExitOk;
}
