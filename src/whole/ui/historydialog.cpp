/*
 * Shows the change history of register runs and takes a chosen run back. The constructor builds
 * two grids and fills the run list, and selecting a run fills the lower grid field by field from
 * the history database opened once in the constructor. "Вернуть как было" plans the undo from that
 * database and checks that the register now on the port fits the run. It then reads every affected
 * row from the register, asks which rows to write back, and writes the old values while journaling
 * the undo as a run of its own. Only after ShowPutBackIn does an undo also update the caller's
 * register and report the parts it wrote.
 */
#include "whole/ui/historydialog.h"

#include "app/session.h"
#include "app/ui/messages.h"
#include "app/ui/uwait.h"
#include "history/historyrow.h"
#include "history/historyrun.h"
#include "tables/runbook.h"
#include "tables/tablerun.h"
#include "whole/registerholds.h"
#include "whole/undorun.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The newest runs the window lists; kkt-cli history reaches further back.
constexpr int kListedRuns = 500;

// Builds a read-only grid with one column per heading that selects one whole row at a time, so
// currentRow identifies a run; the last column stretches to the dialog's width.
QTableWidget* MakeGrid(QWidget* parent, const QStringList& headings)
{
    auto* grid = new QTableWidget(0, int(headings.size()), parent);
    grid->setHorizontalHeaderLabels(headings);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Fills cells left to right from column 0; columns past the list's length stay without an item, so
// a caller that styles cells afterwards must pass every column.
void SetRow(QTableWidget* grid, int row, const QStringList& cells)
{
    for (int col = 0; col < cells.size(); ++col)
        grid->setItem(row, col, new QTableWidgetItem(cells[col]));
}

}  // namespace

// The open failure is not raised here: it is kept in m_openError and shown by every later read, so
// the window still opens with empty lists.
THistoryDialog::THistoryDialog(QWidget* parent, KktSession& session, const QString& historyFile, const QString& serial)
    : QDialog(parent), m_session(session), m_file(historyFile), m_serial(serial)
{
    m_db.Open(m_file, m_openError, false);
    setWindowTitle(QStringLiteral("Журнал изменений"));
    auto* layout = new QVBoxLayout(this);
    lblState = new QLabel(this);
    lblState->setWordWrap(true);
    layout->addWidget(lblState);
    cbAll = new QCheckBox(QStringLiteral("Все ККТ"), this);
    // Without a connected register only all registers can be listed, so the box is checked and
    // locked.
    cbAll->setChecked(serial.isEmpty());
    cbAll->setEnabled(!serial.isEmpty());
    layout->addWidget(cbAll);
    auto* split = new QSplitter(Qt::Vertical, this);
    // "Прогон" here as in every message about runs.
    gridRuns = MakeGrid(split, {QStringLiteral("Прогон"), QStringLiteral("Время"), QStringLiteral("Порт"),
                                QStringLiteral("Зав. №"), QStringLiteral("Что"), QStringLiteral("Откуда"),
                                QStringLiteral("Записей"), QStringLiteral("Результат")});
    gridRows = MakeGrid(split, {QStringLiteral("Таблица"), QStringLiteral("Запись"), QStringLiteral("Поле"),
                                QStringLiteral("Было"), QStringLiteral("Стало"), QStringLiteral("ККТ подтвердила")});
    gridRuns->setObjectName(QStringLiteral("gridRuns"));
    gridRows->setObjectName(QStringLiteral("gridRows"));
    split->addWidget(gridRuns);
    split->addWidget(gridRows);
    layout->addWidget(split, 1);
    auto* buttons = new QDialogButtonBox(this);
    btnUndo = buttons->addButton(QStringLiteral("Вернуть как было"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    resize(980, 600);

    // The signals are connected before FillRuns, so its first selection already reaches ShowRows.
    connect(cbAll, &QCheckBox::toggled, this, &THistoryDialog::FillRuns);
    connect(gridRuns, &QTableWidget::itemSelectionChanged, this, &THistoryDialog::ShowRows);
    connect(btnUndo, &QPushButton::clicked, this, &THistoryDialog::UndoClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    FillRuns();
}

void THistoryDialog::FillRuns()
{
    // Everything shown is cleared and the undo button disabled first, so a failed read leaves no
    // rows from an earlier listing that could still be undone.
    m_runs.clear();
    gridRuns->setRowCount(0);
    gridRows->setRowCount(0);
    btnUndo->setEnabled(false);
    // The error starts as the open failure, so when the database never opened the label still says
    // why.
    QString error = m_openError;
    THistoryFilter filter;
    // An empty serial in the filter means runs of all registers.
    filter.serial = cbAll->isChecked() ? QString() : m_serial;
    filter.limit = kListedRuns;
    if (!m_db.IsOpen() || !ListRuns(m_db, filter, m_runs, error)) {
        lblState->setText(QStringLiteral("История не прочитана: ") + error);
        return;
    }
    // The text depends on m_serial, not on the box, so with a register connected and "Все ККТ"
    // checked the label still names that register.
    lblState->setText(m_serial.isEmpty()
                          ? QStringLiteral("ККТ не ответила: показаны прогоны всех ККТ.")
                          : QStringLiteral("Подключена ККТ зав. № %1.").arg(m_serial));
    gridRuns->setRowCount(int(m_runs.size()));
    for (int i = 0; i < m_runs.size(); ++i) {
        const THistoryRunEntry& r = m_runs[i];
        SetRow(gridRuns, i,
               {QString::number(r.id), r.started.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), r.port,
                r.serial, r.kind, r.origin, QString::number(r.rows),
                RunResultText(r)});
    }
    gridRuns->resizeColumnsToContents();
    // Selecting the newest run emits itemSelectionChanged, which fills the lower grid through
    // ShowRows.
    if (!m_runs.isEmpty())
        SelectRun(0);
}

// Selection goes through the grid rather than calling ShowRows, so the lower grid and the undo
// button follow through the same signal as a click.
void THistoryDialog::SelectRun(int index)
{
    gridRuns->selectRow(index);
}

void THistoryDialog::ShowRows()
{
    gridRows->setRowCount(0);
    // currentRow is -1 right after the grid is emptied; the range check covers that, and m_runs is
    // indexed only after it passes.
    const int index = gridRuns->currentRow();
    const bool chosen = index >= 0 && index < m_runs.size();
    // A run still going cannot be taken back yet.
    btnUndo->setEnabled(chosen && !m_runs[index].running);
    if (!chosen)
        return;
    QString error = m_openError;
    QList<THistoryRowChange> rows;
    if (!m_db.IsOpen() || !RunRows(m_db, m_runs[index].id, rows, error)) {
        lblState->setText(QStringLiteral("История не прочитана: ") + error);
        return;
    }
    // A row field by field under the grid's own column captions, the fields the run changed in bold
    // on a tinted ground. A run of thousands of rows shows its first ones here; kkt-cli shows them all.
    constexpr int kShownRows = 1000;
    QFont bold = gridRows->font();
    bold.setBold(true);
    const QBrush tint(QColor(255, 243, 205));
    // The number of grid lines one change takes is its longer side; a change with no before list
    // counts only its after list.
    const auto fieldsOf = [](const THistoryRowChange& c) {
        return int(std::max(c.after.size(), c.before ? c.before->size() : qsizetype(0)));
    };
    const int shown = int(std::min<qsizetype>(rows.size(), kShownRows));
    // One extra line is reserved for the note about rows left out: 1200 changes of 3 fields each
    // show 1000 of them, so 3000 + 1 = 3001 lines.
    int lines = shown < rows.size() ? 1 : 0;
    for (int i = 0; i < shown; ++i)
        lines += fieldsOf(rows[i]);
    // Repaints are held off while thousands of items are set, then turned back on before the
    // columns are sized.
    gridRows->setUpdatesEnabled(false);
    gridRows->setRowCount(lines);
    int line = 0;
    for (int i = 0; i < shown; ++i) {
        const THistoryRowChange& c = rows[i];
        const QList<TColumnDef>& columns = TableDef(c.part).columns;
        const int fields = fieldsOf(c);
        // The order of the tests decides the label: a row recorded as read shows "прочитано"
        // whatever its sent flags, then an unsent row, then confirmed or not.
        const QString confirmed = c.read        ? QStringLiteral("прочитано")
                                  : !c.sent     ? QStringLiteral("не отправлено")
                                  : c.confirmed ? QStringLiteral("да")
                                                : QStringLiteral("нет");
        for (int f = 0; f < fields; ++f, ++line) {
            // value() gives an empty string past the end of a list, so a field present on one side
            // only shows blank on the other.
            const QString was = c.before ? c.before->value(f) : QStringLiteral("(не известно)");
            const QString now = c.after.value(f);
            // Module rows name the parameter by the row itself on every line; other tables take
            // captions one column on, so field 0 shows the heading of the definition's column 1.
            const QString field = c.part == TableId::Module ? RowLabel(c.part, c.row) : columns.value(f + 1).heading;
            // Only the first line of a change carries table, row number and confirmation; its
            // further fields leave those blank so the change reads as one block.
            SetRow(gridRows, line,
                   {f == 0 ? HistoryPartName(c.part) : QString(), f == 0 ? QString::number(c.row) : QString(), field, was,
                    now, f == 0 ? confirmed : QString()});
            // Field, old and new cells are marked when the old value is unknown or differs; SetRow
            // created all six items, so item() is not null here.
            if (!c.before || was != now)
                for (int col = 2; col <= 4; ++col) {
                    gridRows->item(line, col)->setFont(bold);
                    gridRows->item(line, col)->setBackground(tint);
                }
        }
    }
    // The note goes to the line reserved above; at this point line equals lines - 1.
    if (rows.size() > kShownRows) {
        SetRow(gridRows, line,
               {QString(), QString(),
                QStringLiteral("… и ещё записей: %1 (все: kkt-cli history show %2)")
                    .arg(rows.size() - kShownRows)
                    .arg(m_runs[index].id)});
    }
    gridRows->setUpdatesEnabled(true);
    gridRows->resizeColumnsToContents();
}

// Only stores the register and the callback; UndoClick later uses them to hold the written old
// values and to repaint those parts, so the register must outlive any undo started here.
void THistoryDialog::ShowPutBackIn(TKktRegister& reg, std::function<void(const TRegisterParts&)> shown)
{
    m_register = &reg;
    m_shown = std::move(shown);
}

std::optional<bool> THistoryDialog::AskUndo(const TUndoPlan& plan, const TUndoCheck& check, const QString& serial)
{
    // A box shows so many rows; the rest are counted.
    constexpr int kShownRows = 12;
    // Keeps the first kShownRows lines and counts the rest: 15 lines give 12 lines and "… и ещё
    // 3".
    const auto listed = [](QStringList lines) {
        const qsizetype more = lines.size() - kShownRows;
        if (more > 0) {
            lines = lines.mid(0, kShownRows);
            lines << QStringLiteral("… и ещё %1").arg(more);
        }
        return lines.join(QStringLiteral("\r\n"));
    };
    const int untouched = TUndoCheck::Rows(check.untouched);
    QString text = QStringLiteral("Вернуть в ККТ зав. № %1 то, что было до прогона %2?\r\n").arg(serial).arg(plan.run.id);
    if (untouched > 0) {
        // UndoLines also appends the changed rows and the unknown reasons, so these copies with
        // both emptied make it return only the untouched rows.
        TUndoCheck shown = check;
        shown.changed.clear();
        TUndoPlan rows = plan;
        rows.unknown.clear();
        text += QStringLiteral("Записи (сейчас → будет): %1\r\n%2\r\n").arg(untouched).arg(listed(UndoLines(rows, shown)));
    }
    if (!plan.unknown.isEmpty())
        text += QStringLiteral("Не возвращаются (не известно, что было): %1.\r\n").arg(plan.unknown.size());
    // With nothing changed since the run, a yes writes the untouched rows (false) and a no
    // cancels.
    if (check.changed.isEmpty())
        return ShowMessage(this, MsgKind::Question, text) ? std::optional<bool>(false) : std::nullopt;
    text += QStringLiteral("\r\nИзменены после прогона (в ККТ уже не то, что он записал): %1\r\n%2\r\n\r\n"
                           "Да - вернуть и их, Нет - вернуть только не изменённые, Отмена - ничего не записывать.")
                .arg(TUndoCheck::Rows(check.changed))
                .arg(listed(ChangedSinceLines(plan, check)));
    switch (AskYesNoCancel(this, text)) {
    case MsgAnswer::Yes: return true;
    // Writing only unchanged rows when there are none would write nothing, so that answer counts
    // as cancelling.
    case MsgAnswer::No: return untouched > 0 ? std::optional<bool>(false) : std::nullopt;
    case MsgAnswer::Cancel: break;
    }
    return std::nullopt;
}

void THistoryDialog::UndoClick()
{
    const int index = gridRuns->currentRow();
    if (index < 0 || index >= m_runs.size())
        return;
    const qint64 run = m_runs[index].id;
    QString error = m_openError;
    TUndoPlan plan;
    if (!m_db.IsOpen() || !PlanUndo(m_db, run, plan, error)) {
        ShowMessage(this, MsgKind::Warning, QStringLiteral("Внимание!\r\n") + error);
        return;
    }
    // The register on the port now, not the one the window was opened with.
    const QString serial = AskSerial(m_session.Link, m_session.LinkArgs());
    // An empty toSerial requires the register on the port to be the one the run wrote to; a
    // refusal stops before anything is journaled.
    if (const QString refusal = UndoRefusal(plan, serial, QString()); !refusal.isEmpty()) {
        ShowMessage(this, MsgKind::Warning, QStringLiteral("Внимание!\r\n") + refusal);
        return;
    }
    // A plan with no restorable rows lists why each was left out instead of starting a run.
    if (plan.parts.isEmpty()) {
        ShowMessage(this, MsgKind::Warning,
                    QStringLiteral("Внимание!\r\nПрогон %1: ни одной записи, которую можно вернуть.\r\n%2")
                        .arg(run)
                        .arg(plan.unknown.join(QStringLiteral("\r\n"))));
        return;
    }
    // The undo is journaled as a run of its own in the same history file; each use checks the
    // pointer, so a null record leaves the undo unjournaled.
    const std::unique_ptr<THistoryRun> record =
        StartHistoryRun(m_file, m_session.Link, m_session.LinkArgs(), history_kind::Undo(run), kHistoryFromWindow,
                        [this](const QString& text) { m_session.Tell(text); }, serial);
    TWholeHooks hooks;
    hooks.aborted = [] { return WaitAborted(); };
    hooks.journal = record.get();
    m_session.Status.Begin(m_session.LinkArgs());
    // The common ending for a failed check and for the write: closes the journal entry, hides the
    // wait window, and reports in the status bar and in a box. It then relists the runs so the new
    // undo run appears. The status is marked as an error only when the run failed without being
    // aborted.
    const auto finish = [&](const TWholeResult& result, const QString& done) {
        if (record)
            record->Finish(result.message);
        HideWait();
        m_session.Status.End(result.ok() ? done : result.message, !result.ok() && !result.aborted);
        ShowMessage(this, result.ok() ? MsgKind::Information : MsgKind::Error, result.ok() ? done : result.message);
        FillRuns();
    };
    // Every row is read first: a row changed since the run is not overwritten without a word.
    const QString reading = QStringLiteral("Сверка с ККТ перед возвратом... Подождите...");
    ShowWait(reading, true);
    hooks.progress = [&reading](const TWholeProgress& p) {
        WaitWindow()->SetText(reading + QStringLiteral("\n") + p.part);
        // processEvents lets the wait window repaint and its abort button be pressed during the
        // blocking read.
        QCoreApplication::processEvents();
    };
    TUndoCheck check;
    const TWholeResult read = CheckUndo(m_session.Link, m_session.LinkArgs(), plan, check, hooks);
    // A read that failed or was aborted ends here, before anything is written.
    if (!read.ok()) {
        finish(read, {});
        return;
    }
    // The wait window is closed before the question, so it is not shown while the user decides.
    HideWait();
    const std::optional<bool> all = AskUndo(plan, check, serial);
    // On cancel the journal entry still closes with a note that nothing was written, and the
    // status end is not marked as an error.
    if (!all) {
        const QString kept = QStringLiteral("Прогон %1 не возвращён: ничего не записано.").arg(run);
        if (record)
            record->Finish(kept);
        m_session.Status.End(kept, false);
        FillRuns();
        return;
    }
    // true writes the untouched and the changed rows merged in part order; false writes only rows
    // that still hold what the run wrote.
    const QList<TUnsentPart> rows = *all ? AllUndoRows(check) : check.untouched;
    ShowWait(kWriteWaitText, true);
    hooks.progress = [](const TWholeProgress& p) {
        WaitWindow()->SetText(kWriteWaitText + QStringLiteral("\n") + p.part);
        QCoreApplication::processEvents();
    };
    TRegisterParts touched;
    std::optional<TRegisterHolds> holds;
    // Holds apply only when ShowPutBackIn gave a register; the optional keeps them alive until
    // this method ends, past the write.
    if (m_register)
        holds.emplace(*m_register);
    hooks.partHooks = [&holds, &plan, &touched](TableId part) {
        TRunHooks h;
        // Called for each written row; it captures locals by reference, which stays valid because
        // WriteUndo returns before they go out of scope.
        h.entryDone = [&holds, &plan, &touched, part](int row) {
            // The register holds the row's old value now.
            if (holds)
                holds->Row(part, row, TRunBook::RowCells(plan.values.Grid(part), row));
            touched.Add(part);
        };
        return h;
    };
    const TWholeResult result = WriteUndo(m_session.Link, m_session.LinkArgs(), plan, rows, hooks);
    // The caller's repaint runs only for parts in which at least one row was written, including
    // after a write that stopped midway.
    if (m_shown && !touched.Empty())
        m_shown(touched);
    finish(result, QStringLiteral("Прогон %1 возвращён.\r\nЗаписано записей: %2.").arg(run).arg(result.entries));
}
