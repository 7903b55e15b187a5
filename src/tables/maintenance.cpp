/*
 * Helpers behind the window's maintenance actions: clearing the register's goods base over the
 * link with optional journal bookkeeping, estimating goods read time, checking a go-to-item
 * number, emptying a grid, filling sample data, and asking before that sample data replaces filled
 * tables. HoldsData compares a grid with a fresh InitGrid, and TestDataQuestion relies on it to
 * name only the tables that differ. The functions keep no state between calls.
 */
#include "tables/maintenance.h"

#include "tables/runbook.h"

#include "text/conversion.h"

#include <QStringList>
#include <utility>

TRunResult ClearBaseInKkt(KktLink& link, KktLinkArgs args, TRunJournal* journal)
{
    // The KktLinkRun object lives until return, so it spans both the journal's question and the
    // clear request.
    const KktLinkRun linkRun(link);
    // args is a copy, so the longer time-out reaches only this clear request and not the caller's
    // settings.
    args.timeOut = kClearBaseTimeOutMs;
    // The journal's question goes first; a register that failed it is not asked to clear.
    KktResult r = journal ? journal->Identify() : KktResult(KKT_OK);
    // Set by KktClearBase from the register's answer; it stays 0 when the request is never sent.
    uint8_t status = 0;
    if (r == KKT_OK) {
        // A cleared item reads as the start-up grid's row: that is what the register holds after.
        if (journal)
            journal->Clearing(TableId::Goods, TRunBook::RowCells(InitGrid(TableId::Goods), 1));
        r = link.KktClearBase(args, status);
    }
    TRunResult result;
    result.entries = 1;
    // A link result other than KKT_OK takes precedence over the status; otherwise a nonzero status
    // such as 5 becomes the code. Success needs both to be zero.
    const int code = r != KKT_OK ? r : status;
    if (code != 0) {
        result.message = QStringLiteral("Внимание!\r\nОшибка очистки базы - %1!").arg(code);
        result.severity = RunSeverity::Error;
    } else {
        // Cleared() is called only on success, so a failed clear leaves the journal's Clearing
        // record unconfirmed.
        if (journal)
            journal->Cleared();
        result.entriesDone = 1;
        result.message = QStringLiteral("База успешно очищена!");
        result.severity = RunSeverity::Information;
    }
    return result;
}

QString GoodsReadTimeText(int items, int speed)
{
    // A goods item read is 77 bytes out and 72 back, ten bits a byte; the register's own time adds
    // about a sixth at any speed.
    const qint64 ms = qint64(items) * (77 + 72) * 10 * 1000 * 7 / 6 / qMax(speed, 1);
    // ms is computed in qint64 because 6000 items reach about 6.3e10 before the division. Here it
    // is rounded up to whole seconds: 100 items at 9600 baud give 18107 ms, shown as 19 с.
    const qint64 seconds = (ms + 999) / 1000;
    // From one minute on, the text shows minutes and the leftover seconds: 155 s reads as 2 мин 35
    // с.
    if (seconds < 60)
        return QStringLiteral("%1 с").arg(seconds);
    return QStringLiteral("%1 мин %2 с").arg(seconds / 60).arg(seconds % 60);
}

TGoToItem CheckGoToItem(const QString& boxText)
{
    // r starts with ok false, so every branch but the last yields a result with only a message.
    TGoToItem r;
    int32_t n = 0;
    if (boxText.isEmpty())
        r.message = QStringLiteral("ВНИМАНИЕ!\r\nНе введён номер товара!");
    else if (!TryStrToInt32(boxText, n))
        r.message = QStringLiteral("ВНИМАНИЕ!\r\nНомер товара не может быть больше 6000!");
    else if (n <= 0)
        r.message = QStringLiteral("ВНИМАНИЕ!\r\nНомер товара не может быть 0!");
    else if (n > TableDef(TableId::Goods).size)
        r.message = QStringLiteral("ВНИМАНИЕ!\r\nНомер товара не может быть больше 6000!");
    else {
        r.ok = true;
        r.row = n;
    }
    return r;
}

void CleanTable(TableId id, TGridData& grid, TAgentLocks& locks)
{
    // The agents grid has its own reset, which also clears the locks; for the other tables the
    // locks are left untouched.
    if (id == TableId::Agents) {
        ResetAgentsGrid(grid, locks);
        return;
    }
    // Index 0 rows and columns are kept; only data cells from 1 on are blanked.
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 1; c < grid.ColCount(); ++c)
            grid.SetCell(c, r, QString());
}

void FillTestData(TGridData& operators, TGridData& cliche, TGridData& agents)
{
    // Every operator row up to the table's size gets numbered values; for example, row 3 gets a
    // surname ending in 3 and the code 1113.
    for (int n = 1; n <= TableDef(TableId::Operators).size; ++n) {
        const QString number = QString::number(n);
        operators.SetCell(1, n, QStringLiteral("Оператор ") + number);
        operators.SetCell(2, n, QStringLiteral("Иванов") + number);
        operators.SetCell(3, n, QStringLiteral("111") + number);
        operators.SetCell(4, n, QStringLiteral("343434") + number);
    }
    // Only the listed cliché rows are set, and every other row keeps what it held.
    const std::pair<int, const char*> lines[] = {
        {1, "Имя пользователя 1"},  {3, "Имя пользователя 3"},        {5, "Имя пользователя 5"},
        {6, "Адрес расчетов 1"},    {8, "Адрес расчетов 3"},          {10, "Адрес расчетов 5"},
        {11, "Место расчетов 1"},   {13, "Место расчетов 3"},         {14, "Место расчетов 4"},
        {15, "реклама"},            {16, "Наименование ОФД 1"},       {17, "Наименование ОФД 2"},
        {18, "Сайт налогового органа 1"}, {19, "Сайт налогового органа 2"}, {20, "Электронная почта 1"},
        {21, "Электронная почта 2"},
    };
    for (const auto& [row, text] : lines)
        cliche.SetCell(1, row, QString::fromUtf8(text));
    // Here each pair is a column and its text, and only agent row 1 is filled.
    const std::pair<int, const char*> agent[] = {
        {1, "Банковский платежный субагент"}, {2, "+79001234567"},      {3, "+79007654321"},
        {4, "Не используется"},               {5, "поставщик мощный"},  {6, "улица сезам"},
        {7, "877777777778"},                  {8, "оператор перевода"}, {9, "плат док фальшивка"},
        {10, "+79005555555"},                 {11, "122222222223"},
    };
    for (const auto& [col, text] : agent)
        agents.SetCell(col, 1, QString::fromUtf8(text));
}

bool HoldsData(TableId id, const TGridData& grid)
{
    // The grid is compared against InitGrid rather than against empty text, so the defaults a
    // fresh grid starts with do not count as data.
    const TGridData fresh = InitGrid(id);
    for (int row = 1; row < grid.RowCount(); ++row) {
        for (int col = 1; col < grid.ColCount(); ++col) {
            // The first differing data cell settles the answer; the cells at index 0 are not
            // compared.
            if (grid.Cell(col, row) != fresh.Cell(col, row))
                return true;
        }
    }
    return false;
}

QString TestDataQuestion(const TGridData& operators, const TGridData& cliche, const TGridData& agents)
{
    QStringList filled;
    const std::pair<TableId, const TGridData*> grids[] = {
        {TableId::Operators, &operators}, {TableId::Cliche, &cliche}, {TableId::Agents, &agents}};
    // Tables are named in the fixed order operators, cliché, agents, joined by commas.
    for (const auto& [id, grid] : grids) {
        if (HoldsData(id, *grid))
            filled << QStringLiteral("\"%1\"").arg(TableDef(id).caption);
    }
    // An empty string tells the caller that no confirmation is needed.
    if (filled.isEmpty())
        return {};
    return QStringLiteral("Внимание!\r\nТестовые данные заменят то, что сейчас в таблицах %1.\r\nЗаменить?")
        .arg(filled.join(QStringLiteral(", ")));
}
