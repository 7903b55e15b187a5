#include "whole/ui/historydialog.h"

#include "app/session.h"
#include "app/ui/messages.h"
#include "app/ui/uwait.h"
#include "history/historyrow.h"
#include "history/historyrun.h"
#include "tables/tablerun.h"
#include "whole/undorun.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The newest runs the window lists; kkt-cli history reaches further back.
constexpr int kListedRuns = 500;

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

void SetRow(QTableWidget* grid, int row, const QStringList& cells)
{
    for (int col = 0; col < cells.size(); ++col)
        grid->setItem(row, col, new QTableWidgetItem(cells[col]));
}

}  // namespace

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
    cbAll->setChecked(serial.isEmpty());
    cbAll->setEnabled(!serial.isEmpty());
    layout->addWidget(cbAll);
    auto* split = new QSplitter(Qt::Vertical, this);
    gridRuns = MakeGrid(split, {QStringLiteral("№"), QStringLiteral("Время"), QStringLiteral("Порт"), QStringLiteral("Зав. №"),
                                QStringLiteral("Что"), QStringLiteral("Откуда"), QStringLiteral("Записей"),
                                QStringLiteral("Результат")});
    gridRows = MakeGrid(split, {QStringLiteral("Таблица"), QStringLiteral("Запись"), QStringLiteral("Было"),
                                QStringLiteral("Стало"), QStringLiteral("ККТ подтвердила")});
    gridRuns->setObjectName(QStringLiteral("gridRuns"));
    gridRows->setObjectName(QStringLiteral("gridRows"));
    split->addWidget(gridRuns);
    split->addWidget(gridRows);
    layout->addWidget(split, 1);
    auto* buttons = new QDialogButtonBox(this);
    btnUndo = buttons->addButton(QStringLiteral("Вернуть как было"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    resize(900, 560);

    connect(cbAll, &QCheckBox::toggled, this, &THistoryDialog::FillRuns);
    connect(gridRuns, &QTableWidget::itemSelectionChanged, this, &THistoryDialog::ShowRows);
    connect(btnUndo, &QPushButton::clicked, this, &THistoryDialog::UndoClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    FillRuns();
}

void THistoryDialog::FillRuns()
{
    m_runs.clear();
    gridRuns->setRowCount(0);
    gridRows->setRowCount(0);
    btnUndo->setEnabled(false);
    QString error = m_openError;
    THistoryFilter filter;
    filter.serial = cbAll->isChecked() ? QString() : m_serial;
    filter.limit = kListedRuns;
    if (!m_db.IsOpen() || !ListRuns(m_db, filter, m_runs, error)) {
        lblState->setText(QStringLiteral("История не прочитана: ") + error);
        return;
    }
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
    if (!m_runs.isEmpty())
        SelectRun(0);
}

void THistoryDialog::SelectRun(int index)
{
    gridRuns->selectRow(index);
}

void THistoryDialog::ShowRows()
{
    gridRows->setRowCount(0);
    const int index = gridRuns->currentRow();
    btnUndo->setEnabled(index >= 0 && index < m_runs.size());
    if (!btnUndo->isEnabled())
        return;
    QString error = m_openError;
    QList<THistoryRowChange> rows;
    if (!m_db.IsOpen() || !RunRows(m_db, m_runs[index].id, rows, error)) {
        lblState->setText(QStringLiteral("История не прочитана: ") + error);
        return;
    }
    gridRows->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const THistoryRowChange& c = rows[i];
        SetRow(gridRows, i,
               {HistoryPartName(c.part), QString::number(c.row), RowValueShown(c.before), RowValueShown(c.after),
                c.confirmed ? QStringLiteral("да") : QStringLiteral("нет")});
    }
    gridRows->resizeColumnsToContents();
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
    if (const QString refusal = UndoRefusal(plan, serial, QString()); !refusal.isEmpty()) {
        ShowMessage(this, MsgKind::Warning, QStringLiteral("Внимание!\r\n") + refusal);
        return;
    }
    if (plan.parts.isEmpty()) {
        ShowMessage(this, MsgKind::Warning,
                    QStringLiteral("Внимание!\r\nПрогон %1: ни одной записи, которую можно вернуть.\r\n%2")
                        .arg(run)
                        .arg(plan.unknown.join(QStringLiteral("\r\n"))));
        return;
    }
    QString question = QStringLiteral("Вернуть в ККТ зав. № %1 то, что было до прогона %2?\r\nБудет записано записей: %3.")
                           .arg(serial)
                           .arg(run)
                           .arg(plan.Rows());
    if (!plan.unknown.isEmpty())
        question += QStringLiteral("\r\nНе возвращаются (не известно, что было): %1.").arg(plan.unknown.size());
    if (!ShowMessage(this, MsgKind::Question, question))
        return;
    ShowWait(kWriteWaitText, true);
    TWholeHooks hooks;
    hooks.progress = [](const TWholeProgress& p) {
        WaitWindow()->SetText(kWriteWaitText + QStringLiteral("\n") + p.part);
        QCoreApplication::processEvents();
    };
    hooks.aborted = [] { return WaitAborted(); };
    const std::unique_ptr<THistoryRun> record =
        StartHistoryRun(m_file, m_session.Link, m_session.LinkArgs(), history_kind::Undo(run), kHistoryFromWindow,
                        [this](const QString& text) { m_session.Tell(text); }, serial);
    hooks.journal = record.get();
    m_session.Status.Begin(m_session.LinkArgs());
    const TWholeResult result = WriteUndo(m_session.Link, m_session.LinkArgs(), plan, hooks);
    if (record)
        record->Finish(result.message);
    HideWait();
    const QString done = QStringLiteral("Прогон %1 возвращён.\r\nЗаписано записей: %2.").arg(run).arg(result.entries);
    m_session.Status.End(result.ok() ? done : result.message, !result.ok() && !result.aborted);
    ShowMessage(this, result.ok() ? MsgKind::Information : MsgKind::Error, result.ok() ? done : result.message);
    FillRuns();
}
