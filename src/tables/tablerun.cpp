/*
 * Reads and writes register tables row by row over the link. Each run goes through a TRunBook,
 * which counts progress, tells the journal and builds the result. Goods and agents rows each
 * travel as one whole record; the other tables go field by field through KktParam, addressed by
 * ParamTarget and filled from ParamFields. WriteTable and ReadTable take a range. WriteTableRows
 * takes any list of rows and can be stopped by RowRefusal before a row's request. ReadTableRows
 * splits its list into consecutive stretches, reads each through ReadTable and carries the
 * progress across them.
 */
#include "tables/tablerun.h"

#include "text/conversion.h"
#include "tables/encoding.h"
#include "tables/linkbreak.h"
#include "tables/rangecheck.h"
#include "tables/runbook.h"

#include <cmath>
#include <optional>

namespace {

// These are the table numbers passed to KktParam for the parts that go field by field.
constexpr uint8_t kTableOperators = 0;
constexpr uint8_t kTableSections = 2;
constexpr uint8_t kTableCliche = 4;
constexpr uint8_t kTableEnterprises = 6;
constexpr uint8_t kTableStations = 7;

// For example, code 3, the operator write text and n 2 give the warning with (3) followed by that
// text and the number 2.
QString Failure(KktResult code, const QString& what, int n)
{
    return QStringLiteral("Внимание!\r\nОшибка (%1) %2%3 !").arg(code).arg(what).arg(n);
}

// What failed, in the words of the messages: "при записи оператора с номером " and so on.
QString WriteWhat(TableId id)
{
    switch (id) {
    case TableId::Operators: return QStringLiteral("при записи оператора с номером ");
    case TableId::Goods: return QStringLiteral("при записи базы. Товар номер ");
    case TableId::Sections: return QStringLiteral("при записи признака предмета расчета с номером ");
    case TableId::Cliche: return QStringLiteral("при записи строки клише с номером ");
    case TableId::Agents: return QStringLiteral("при записи строки параметра агента с номером ");
    case TableId::Enterprises: return QStringLiteral("при записи строки предприятия с номером ");
    case TableId::Stations: return QStringLiteral("при записи строки станции с номером ");
    case TableId::Module: break;  // the module's runs say what failed in words of their own
    }
    return {};
}

QString ReadWhat(TableId id)
{
    switch (id) {
    case TableId::Operators: return QStringLiteral("при чтении операторов. Оператор номер ");
    case TableId::Goods: return QStringLiteral("при чтении базы. Товар номер ");
    case TableId::Sections: return QStringLiteral("при чтении признака предмета расчета с номером ");
    case TableId::Cliche: return QStringLiteral("при чтении строки клише с номером ");
    case TableId::Agents: return QStringLiteral("при чтении строки параметра агента с номером ");
    case TableId::Enterprises: return QStringLiteral("при чтении строки предприятия с номером ");
    case TableId::Stations: return QStringLiteral("при чтении строки станции с номером ");
    case TableId::Module: break;
    }
    return {};
}

// The KktParam address of field `field` of entry `n`; the cliché lines share rows of table 4.
struct TParamTarget {
    uint8_t table;
    uint8_t row;
    uint8_t field;
};

TParamTarget ParamTarget(TableId id, int n, int field)
{
    switch (id) {
    case TableId::Operators: return {kTableOperators, uint8_t(n), uint8_t(field)};
    case TableId::Sections: return {kTableSections, uint8_t(n), uint8_t(field)};
    // The cliché ignores `field`: ClicheAddress turns the line number alone into both the row and
    // the field within table 4.
    case TableId::Cliche: {
        const TParamAddress a = ClicheAddress(n);
        return {kTableCliche, a.row, a.field};
    }
    case TableId::Enterprises: return {kTableEnterprises, uint8_t(n), uint8_t(field)};
    // Every part not matched above, stations included, is addressed in the stations table.
    default: return {kTableStations, uint8_t(n), uint8_t(field)};
    }
}

// A table's run: its own failure messages, a stop looked at after each exchange.
TRunBook TableRun(TableId id, const TGridData& grid, int entries, const TRunHooks& hooks, bool writing,
                  const KktLink& link, const KktLinkArgs& args)
{
    return TRunBook(id, grid, entries, ExchangesPerEntry(id), RunStop::AfterExchange, writing,
                    [id, writing, &link, args](KktResult code, int n) {
                        // The lambda holds `link` by reference, so LinkBreakLines reads its last
                        // break at the time of the failure; `args` is held as a copy.
                        return Failure(code, writing ? WriteWhat(id) : ReadWhat(id), n) + LinkBreakLines(link, args, writing);
                    },
                    hooks);
}

std::optional<TRunResult> CheckRunRange(TableId id, int first, int last)
{
    // CheckRange takes text, so both numbers go in as decimal strings. A good range yields
    // nullopt, a bad one an Information result carrying the check's message.
    const TRangeCheck range = CheckRange(QString::number(first), QString::number(last), TableDef(id).size);
    if (range.ok)
        return std::nullopt;
    TRunResult r;
    r.message = range.message;
    r.severity = RunSeverity::Information;
    return r;
}

// The texts of the fields of entry n that travel through KktParam; `badSection`, when given, gets a
// section type not in the list.
QStringList ParamFields(TableId id, const TGridData& grid, int n, QString* badSection = nullptr)
{
    // Returns as many fields as ExchangesPerEntry gives for the part (operators 4, sections and
    // enterprises 2, the rest 1), because writes send fields.size() requests while reads make
    // ExchangesPerEntry requests.
    switch (id) {
    case TableId::Operators:
        return {grid.Cell(1, n), grid.Cell(2, n), grid.Cell(3, n), grid.Cell(4, n)};
    case TableId::Sections: {
        // With no attributes, the second field is an empty string; writers learn of the unknown
        // type through badSection beforehand.
        const std::optional<QString> attributes = SectionAttributes(grid, n);
        if (!attributes && badSection)
            *badSection = grid.Cell(2, n);
        return {grid.Cell(1, n), attributes.value_or(QString())};
    }
    case TableId::Enterprises:
        return {grid.Cell(1, n), grid.Cell(2, n)};
    default:
        return {grid.Cell(1, n)};
    }
}

QString ConversionFailure(const QString& what, int n, const ConversionError& e)
{
    return QStringLiteral("Внимание!\r\nОшибка %1%2 !\r\n%3").arg(what).arg(n).arg(e.message());
}

}  // namespace

// For example, reading 5 operators gives the read text with 5 and the operators caption from
// TableDef.
QString RunDoneMessage(TableId id, bool reading, int entries)
{
    const QString text = reading ? QStringLiteral("Чтение закончено.\r\nПрочитано записей: %1.\r\nТаблица \"%2\".")
                                 : QStringLiteral("Запись закончена.\r\nЗаписано записей: %1.\r\nТаблица \"%2\".");
    return text.arg(entries).arg(TableDef(id).caption);
}

// The number of requests one entry takes: one per KktParam field, or one for a whole goods item or
// agent record.
int ExchangesPerEntry(TableId id)
{
    switch (id) {
    case TableId::Operators: return 4;
    case TableId::Sections:
    case TableId::Enterprises: return 2;
    default: return 1;
    }
}

// Rounds to the nearest whole number, so 2 of 3 gives 67; a zero or negative total gives 0 instead
// of dividing by it.
int ProgressPercent(int done, int total)
{
    return total <= 0 ? 0 : int(std::lround(done * 100.0 / total));
}

TRunResult WriteTable(TableId id, const TGridData& grid, int first, int last, KktLink& link,
                      const KktLinkArgs& args, const TRunHooks& hooks)
{
    const KktLinkRun linkRun(link);
    if (auto bad = CheckRunRange(id, first, last))
        return *bad;
    // The range becomes an explicit list so that the write goes through WriteTableRows' planning
    // and checks.
    QList<int> rows;
    rows.reserve(last - first + 1);
    for (int n = first; n <= last; ++n)
        rows.push_back(n);
    return WriteTableRows(id, grid, rows, link, args, hooks);
}

namespace {

// A row's refusal: its message and its severity, which is Error unless the check chooses
// otherwise.
struct TRowRefusal {
    QString message;
    RunSeverity severity = RunSeverity::Error;
};

// What the row's own check says before its request: a goods item that does not convert, an agent's
// data that are not correct, a section of an unknown type. Nothing when the row may go.
std::optional<TRowRefusal> RowRefusal(TableId id, const TGridData& grid, int n)
{
    if (id == TableId::Goods) {
        try {
            // The row is converted only to see whether it throws; the result is dropped, and the
            // row is converted again when it is sent.
            GoodsItemFromRow(grid, n);
        } catch (const ConversionError& e) {
            return TRowRefusal{ConversionFailure(WriteWhat(id), n, e)};
        }
        return std::nullopt;
    }
    if (id == TableId::Agents) {
        if (CheckAgentRow(grid, n))
            return std::nullopt;
        return TRowRefusal{
            QStringLiteral("Внимание!\r\nПеред записью произошла ошибка. Данные агента под номером %1 не корректны!").arg(n),
            RunSeverity::Warning};
    }
    // For the other parts, ParamFields sets badSection only for a section of unknown type, so
    // operators, cliché, enterprises and stations always pass.
    QString badSection;
    ParamFields(id, grid, n, &badSection);
    if (badSection.isNull())
        return std::nullopt;
    return TRowRefusal{QStringLiteral("Внимание!\r\nТип секции \"%1\" не найден в списке типов. Секция номер %2 не записана!")
                           .arg(badSection)
                           .arg(n)};
}

}  // namespace

TRunResult WriteTableRows(TableId id, const TGridData& grid, const QList<int>& rows, KktLink& link,
                          const KktLinkArgs& args, const TRunHooks& hooks)
{
    const KktLinkRun linkRun(link);
    // Every row is range-checked before the run is built, so an out-of-range row anywhere in the
    // list stops the write before any request.
    for (int n : rows)
        if (auto bad = CheckRunRange(id, n, n))
            return *bad;
    // The entries are the listed rows; 3 operator rows give 12 progress steps.
    TRunBook run = TableRun(id, grid, int(rows.size()), hooks, true, link, args);
    // Planned before the first Next, which hands these rows to the journal after its question.
    run.Plan(rows);
    // A first row its check refuses sends nothing: not even the journal's question goes out.
    if (!rows.isEmpty())
        if (const std::optional<TRowRefusal> refused = RowRefusal(id, grid, rows.first()))
            return run.Fail(refused->message, refused->severity);
    for (int n : rows) {
        if (!run.Next(n))
            return run.Stopped();
        // Checked after Next, so the row is already told as sending; Fail then tells the journal
        // it was not sent.
        if (const std::optional<TRowRefusal> refused = RowRefusal(id, grid, n))
            return run.Fail(refused->message, refused->severity);
        if (id == TableId::Goods) {
            KktGoodsItem item = GoodsItemFromRow(grid, n);
            // KktGoods takes the code by reference, so the code needs its own variable.
            uint16_t code = uint16_t(n);
            const KktResult r = link.KktGoods(args, KKT_WRITE, code, item);
            if (r != KKT_OK)
                return run.Failed(r, n);
            // For a whole record, the entry is marked done before the stop check, so a stop right
            // after it still counts the row.
            run.EntryDone(n);
            if (!run.Exchanged())
                return run.Stopped();
            continue;
        }
        if (id == TableId::Agents) {
            KktAgentRecord agent = AgentRecordFromRow(grid, n);
            const KktResult r = link.KktAgent(args, KKT_WRITE, agent);
            if (r != KKT_OK)
                return run.Failed(r, n);
            run.EntryDone(n);
            if (!run.Exchanged())
                return run.Stopped();
            // Each agent write is followed by a pause of kAgentPauseMs, through the hook or a
            // sleep.
            run.Pause();
            continue;
        }
        const QStringList fields = ParamFields(id, grid, n);
        for (int f = 0; f < fields.size(); ++f) {
            const TParamTarget t = ParamTarget(id, n, f);
            QString value = fields[f];
            // Each field is its own request, and a failure on any field fails entry n even when
            // earlier fields were already written.
            const KktResult r = link.KktParam(args, KKT_WRITE, t.table, t.row, t.field, value);
            if (r != KKT_OK)
                return run.Failed(r, n);
            // Only the last field completes the entry, so a stop between fields leaves the entry
            // uncounted.
            if (f + 1 == fields.size())
                run.EntryDone(n);
            if (!run.Exchanged())
                return run.Stopped();
        }
    }
    return run.Done();
}

TRunResult ReadTable(TableId id, TGridData& grid, TAgentLocks& locks, int first, int last, KktLink& link,
                     const KktLinkArgs& args, const TRunHooks& hooks)
{
    const KktLinkRun linkRun(link);
    if (auto bad = CheckRunRange(id, first, last))
        return *bad;
    // The entries count the requested range, even though goods items and agents may land on other
    // rows.
    TRunBook run = TableRun(id, grid, last - first + 1, hooks, false, link, args);
    const int size = TableDef(id).size;
    for (int n = first; n <= last; ++n) {
        if (!run.Next(n))
            return run.Stopped();
        if (id == TableId::Goods) {
            KktGoodsItem item;
            uint16_t code = uint16_t(n);
            const KktResult r = link.KktGoods(args, KKT_READ, code, item);
            if (r != KKT_OK)
                return run.Failed(r, n);
            // The answer names the row it belongs to; a number outside the grid is a failed read.
            if (code < 1 || code > size)
                return run.Fail(QStringLiteral("Внимание!\r\nОшибка при чтении базы. Товар номер %1 !\r\n"
                                               "ККТ вернула товар с номером %2, которого нет в таблице.")
                                    .arg(n)
                                    .arg(code));
            // The item is applied at the number the register returned, which may differ from n,
            // and is reported to the hooks and the journal under that number.
            ApplyGoodsItem(grid, code, item);
            run.RowWritten(code);
            run.EntryDone(code);
            if (!run.Exchanged())
                return run.Stopped();
            continue;
        }
        if (id == TableId::Agents) {
            KktAgentRecord agent;
            // The number is the request's key and is overwritten by the answer, which is checked
            // next against the table size.
            agent.number = uint8_t(n);
            const KktResult r = link.KktAgent(args, KKT_READ, agent);
            if (r != KKT_OK)
                return run.Failed(r, n);
            if (agent.number < 1 || agent.number > size)
                return run.Fail(
                    QStringLiteral("Внимание!\r\nОшибка при чтении строки параметра агента с номером %1 !\r\n"
                                   "ККТ вернула агента с номером %2, которого нет в таблице.")
                        .arg(n)
                        .arg(agent.number));
            ApplyAgentRecord(grid, locks, agent);
            run.RowWritten(agent.number);
            run.EntryDone(agent.number);
            if (!run.Exchanged())
                return run.Stopped();
            run.Pause();
            continue;
        }
        // Reads make as many KktParam requests as ExchangesPerEntry gives, not as many as a field
        // list holds.
        const int fields = ExchangesPerEntry(id);
        for (int f = 0; f < fields; ++f) {
            const TParamTarget t = ParamTarget(id, n, f);
            QString value;
            const KktResult r = link.KktParam(args, KKT_READ, t.table, t.row, t.field, value);
            if (r != KKT_OK)
                return run.Failed(r, n);
            // The second section field holds encoded attributes that spread over columns 2 onward;
            // every other field goes to column f + 1.
            if (id == TableId::Sections && f == 1) {
                const QStringList cells = DecodeSectionAttributes(value);
                for (int c = 0; c < cells.size(); ++c)
                    grid.SetCell(2 + c, n, cells[c]);
            } else {
                grid.SetCell(f + 1, n, value);
            }
            // RowWritten is told after every field, not only at the end of the entry.
            run.RowWritten(n);
            if (f + 1 == fields)
                run.EntryDone(n);
            if (!run.Exchanged())
                return run.Stopped();
        }
    }
    return run.Done();
}

// Merges consecutive ascending numbers: [3,4,5,9,10] gives (3,5) and (9,10). Rows out of order or
// repeated start new stretches: [5,3] gives (5,5) and (3,3).
QList<QPair<int, int>> RowStretches(const QList<int>& rows)
{
    QList<QPair<int, int>> stretches;
    for (int row : rows) {
        if (!stretches.isEmpty() && stretches.last().second + 1 == row)
            stretches.last().second = row;
        else
            stretches.append({row, row});
    }
    return stretches;
}

TRunResult ReadTableRows(TableId id, const QList<int>& rows, TGridData& grid, TAgentLocks& locks, KktLink& link,
                         const KktLinkArgs& args, const TRunHooks& hooks)
{
    const KktLinkRun linkRun(link);
    const int total = int(rows.size());
    int before = 0;  // rows read by the earlier runs of neighbours
    TRunHooks each = hooks;
    if (hooks.progress)
        each.progress = [&](int done, int) { hooks.progress(before + done, total); };
    TRunResult result;
    for (const auto& [first, last] : RowStretches(rows)) {
        const TRunResult r = ReadTable(id, grid, locks, first, last, link, args, each);
        result.entriesDone += r.entriesDone;
        // The first stretch that does not end ok ends the whole read, with its message, severity
        // and stop flag; the rows done so far stay counted.
        if (!r.ok()) {
            result.message = r.message;
            result.severity = r.severity;
            result.aborted = r.aborted;
            break;
        }
        before += last - first + 1;
    }
    // The entries are the whole list even when the read stopped early, so the caller sees done of
    // total.
    result.entries = total;
    return result;
}
