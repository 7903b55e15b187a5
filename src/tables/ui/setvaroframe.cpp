/*
 * Builds and drives the window of parameter tables: one tab per table, each with a grid view over
 * the register's grid and a pair of range boxes, plus a side panel on the goods tab for files,
 * item lookup, search, clearing the base and the 1C menu. The write, write-changed and read
 * buttons all go through RunActiveTable, which checks the range, opens the wait window and passes
 * the table-run functions hooks that move the progress bar, poll the abort and mark rows as known.
 * m_running stops a second run or a clear from starting while processEvents inside a run lets the
 * window take clicks. Nothing is exchanged until Init has given the session.
 */
#include "tables/ui/setvaroframe.h"

#include "tables/sessionrun.h"

#include "app/session.h"
#include "app/ui/messages.h"
#include "app/ui/uwait.h"
#include "tables/celleditors.h"
#include "tables/goodsfind.h"
#include "tables/maintenance.h"
#include "tables/rangecheck.h"
#include "tables/ui/gridmodel.h"
#include "tables/ui/gridview.h"
#include "tables/ui/shapecircle.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The names the range boxes go by, first and last per tab.
const char* const kBoxNames[kTableCount][2] = {
    {"Edit1", "Edit2"}, {"Edit3", "Edit4"}, {"Edit5", "Edit6"}, {"Edit7", "Edit8"},
    {"Edit9", "Edit10"}, {"edtFirstElement", "edtLastElement"}, {"edtFirstRange", "edtLastRange"},
};

// None and Information both map to an information box; only Warning and Error change its kind.
MsgKind KindOf(RunSeverity severity)
{
    switch (severity) {
    case RunSeverity::Warning: return MsgKind::Warning;
    case RunSeverity::Error: return MsgKind::Error;
    default: return MsgKind::Information;
    }
}

QLabel* MaroonLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #800000; font-weight: bold;"));
    return label;
}

// Lets the window repaint and take "Прервать" while a run waits.
void PauseWithEvents(int ms)
{
    // Spins for at least `ms` milliseconds, handling events about once a millisecond, so the agent
    // pause of kAgentPauseMs costs about a hundred event passes; zero or less returns at once.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

// The tab caption as specified, followed by the count of marked rows when there are any.
QString MarkedCaption(TableId id, int marked)
{
    // For 3 marked rows the caption gains " (изм. 3)"; with none it is the bare caption, so
    // clearing the marks restores the tab's text.
    const QString& caption = TableDef(id).caption;
    return marked == 0 ? caption : QStringLiteral("%1 (изм. %2)").arg(caption).arg(marked);
}

}  // namespace

TFrameSetVaro::TFrameSetVaro(TKktRegister& reg, QWidget* parent) : QFrame(parent), m_reg(reg)
{
    // Every table starts with cell (1, 1) current.
    for (int t = 0; t < kTableCount; ++t)
        m_current[t] = QPoint(1, 1);

    btnTestData = new QPushButton(QStringLiteral("Тестовые данные"), this);
    auto* title = new QLabel(QStringLiteral("Параметры"), this);
    QFont titleFont(QStringLiteral("Times New Roman"));
    titleFont.setBold(true);
    titleFont.setPointSize(14);
    title->setFont(titleFont);
    auto* top = new QHBoxLayout;
    top->addWidget(btnTestData);
    top->addStretch();
    top->addWidget(title);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Each BuildTab call creates that table's model and view; the goods tab also creates Button5
    // and Button6, which the connects below rely on.
    for (int t = 0; t < kTableCount; ++t)
        PageControl1->addTab(BuildTab(TableId(t)), TableDef(t).caption);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    btnCleanTable = new QPushButton(QStringLiteral("Очистить таблицу"), this);
    Button3 = new QPushButton(QStringLiteral("Записать в ККТ"), this);
    btnWriteChanged = new QPushButton(QStringLiteral("Записать изменённые"), this);
    btnWriteChanged->setObjectName(QStringLiteral("btnWriteChanged"));
    Button4 = new QPushButton(QStringLiteral("Прочитать из ККТ"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    bottom->addWidget(btnCleanTable);
    bottom->addWidget(Button3);
    bottom->addWidget(btnWriteChanged);
    bottom->addWidget(Button4);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    connect(btnTestData, &QPushButton::clicked, this, &TFrameSetVaro::FillTestData);
    connect(btnCleanTable, &QPushButton::clicked, this, &TFrameSetVaro::CleanActiveTable);
    connect(Button3, &QPushButton::clicked, this, &TFrameSetVaro::WriteActiveTable);
    connect(btnWriteChanged, &QPushButton::clicked, this, &TFrameSetVaro::WriteChangedRows);
    connect(Button4, &QPushButton::clicked, this, &TFrameSetVaro::ReadActiveTable);
    // Button5 and Button6 exist only because the goods tab was built in the loop above; connecting
    // them before that loop would connect null senders.
    connect(Button5, &QPushButton::clicked, this, &TFrameSetVaro::ClearBaseInKkt);
    connect(Button6, &QPushButton::clicked, this, &TFrameSetVaro::GoToItem);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFrameSetVaro::TabShown);
}

TFrameSetVaro::~TFrameSetVaro()
{
    // The views and their models read the grids, which die before the base class deletes children.
    delete PageControl1;
    // The models are parented to this frame but are deleted here, after the tab widget that holds
    // their views.
    for (TGridModel* model : m_models)
        delete model;
}

QWidget* TFrameSetVaro::BuildTab(TableId id)
{
    const size_t t = size_t(id);
    const TTableDef& def = TableDef(id);
    auto* page = new QWidget;
    // The model works on the register's grid in place and is handed the table's known state, from
    // which it counts marked rows and emits markChanged.
    m_models[t] = new TGridModel(id, &m_reg.grids[t], this);
    m_models[t]->SetKnown(&m_reg.known[t]);
    connect(m_models[t], &TGridModel::markChanged, this, [this, id] { ShowMarkCount(id); });
    // Only the agents model asks the register's locks whether a cell is read-only.
    if (id == TableId::Agents)
        m_models[t]->isLocked = [this](int col, int row) { return m_reg.locks.IsLocked(col, row); };
    TGridView* view = new TGridView(m_models[t], page);
    m_views[t] = view;
    // Every cell selection in the view goes through SelectCell, which both may refuse it and
    // records the current cell.
    view->canSelect = [this, id](int col, int row) { return SelectCell(id, col, row); };
    view->Delegate()->listFor = [this, id](int col, int row) { return ListFor(id, col, row); };
    view->Delegate()->listChosen = [this, id](int col, int row, int item) { ListChosen(id, col, row, item); };

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("Диапазон:  с"), page));
    for (int k = 0; k < 2; ++k) {
        // Each box starts from the table's default bound, takes at most boxLength digits and sends
        // its keys through eventFilter.
        auto* box = new QLineEdit(k == 0 ? def.firstDefault : def.lastDefault, page);
        box->setObjectName(QString::fromLatin1(kBoxNames[t][k]));
        box->setMaxLength(def.boxLength);
        box->setFixedWidth(60);
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
        box->setContextMenuPolicy(Qt::NoContextMenu);
        box->installEventFilter(this);
        (k == 0 ? m_first : m_last)[t] = box;
        // The comma expression puts the "по" label between the first and the last box.
        if (k == 0)
            range->addWidget(box), range->addWidget(new QLabel(QStringLiteral("по"), page));
        else
            range->addWidget(box);
    }
    range->addStretch();

    auto* column = new QVBoxLayout;
    column->addWidget(view, 1);
    column->addLayout(range);
    // Every table but goods gets only the grid and the range row.
    if (id != TableId::Goods) {
        page->setLayout(column);
        return page;
    }
    auto* row = new QHBoxLayout(page);
    row->addLayout(column, 1);
    row->addWidget(BuildGoodsPanel());
    // WidgetWithChildrenShortcut limits Ctrl+F, F3 and Shift+F3 to the goods tab and its children,
    // so the other tabs do not react to them.
    const auto shortcut = [this, page](const QKeySequence& keys, auto action) {
        auto* s = new QShortcut(keys, page);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence::Find, [this] { OpenFind(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { FindNext(true); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindNext(false); });
    return page;
}

QWidget* TFrameSetVaro::BuildGoodsPanel()
{
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    btnSaveBase = new QPushButton(QStringLiteral("Сохранить в файл"), panel);
    btnLoadBase = new QPushButton(QStringLiteral("Загрузить из файла"), panel);
    // Holds the goods row to jump to; four digits at most, filtered like the range boxes.
    Edit11 = new QLineEdit(QStringLiteral("1"), panel);
    Edit11->setObjectName(QStringLiteral("Edit11"));
    Edit11->setMaxLength(4);
    Edit11->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit11));
    Edit11->setContextMenuPolicy(Qt::NoContextMenu);
    Edit11->installEventFilter(this);
    Button6 = new QPushButton(QStringLiteral("Перейти к товару"), panel);
    edtFind = new QLineEdit(panel);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("Поиск (Ctrl+F, F3)"));
    edtFind->setToolTip(QStringLiteral("Часть наименования или штрих-кода. Enter, F3 - следующий, Shift+F3 - предыдущий"));
    edtFind->setClearButtonEnabled(true);
    // Says "nothing found" inside the field, at its right end, where the query text does not reach.
    lblNotFound = new QLabel(QStringLiteral("не найдено"), edtFind);
    lblNotFound->setStyleSheet(QStringLiteral("color: #b00000; background: transparent;"));
    lblNotFound->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblNotFound->hide();
    connect(edtFind, &QLineEdit::returnPressed, this, [this] { FindNext(true); });
    connect(edtFind, &QLineEdit::textChanged, this, [this] { ShowNotFound(false); });
    Button5 = new QPushButton(QStringLiteral("Очистить базу в ККТ"), panel);
    Button7 = new QPushButton(QStringLiteral("1C: Предприятие"), panel);
    // A custom context menu policy makes a right click emit customContextMenuRequested, which
    // opens the same menu as a left click.
    Button7->setContextMenuPolicy(Qt::CustomContextMenu);

    pm1C = new QMenu(this);
    actLoad1cdb = pm1C->addAction(QStringLiteral("Загрузить из 1С (формат *.1cdb)"));
    actSave1cdb = pm1C->addAction(QStringLiteral("Выгрузить в 1С (формат *.1cdb)"));
    pm1C->addSeparator();
    actLoadXls = pm1C->addAction(QStringLiteral("Загрузить из 1С (формат *.xls)"));
    pm1C->addSeparator();
    pm1C->addAction(QStringLiteral("Отмена"));  // closes the menu, nothing more
    connect(Button7, &QPushButton::clicked, this, &TFrameSetVaro::Popup1C);
    connect(Button7, &QPushButton::customContextMenuRequested, this, &TFrameSetVaro::Popup1C);

    Shape1 = new TShapeCircle(panel);
    Label14 = new QLabel(QStringLiteral("Сканер штрих-кода"), panel);
    lblCorrectShtrihCode = new QLabel(panel);
    lblCorrectShtrihCode->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    // The result with its goods code is wider than the panel.
    lblCorrectShtrihCode->setWordWrap(true);
    auto* scanner = new QHBoxLayout;
    scanner->addWidget(Shape1);
    scanner->addWidget(Label14);
    scanner->addStretch();

    v->addWidget(btnSaveBase);
    v->addWidget(btnLoadBase);
    v->addSpacing(12);
    v->addWidget(Edit11);
    v->addWidget(Button6);
    v->addWidget(edtFind);
    v->addWidget(Button5);
    v->addSpacing(12);
    v->addWidget(Button7);
    v->addSpacing(12);
    v->addLayout(scanner);
    v->addWidget(lblCorrectShtrihCode);
    v->addStretch();
    v->addWidget(MaroonLabel(QStringLiteral("Внимание!"), panel));
    v->addWidget(MaroonLabel(QStringLiteral("Разделитель цены - \"ТОЧКА!\""), panel));
    panel->setFixedWidth(220);
    return panel;
}

void TFrameSetVaro::Init(KktSession& session)
{
    // Run and clear requests return without doing anything until this pointer is set.
    m_session = &session;
    for (auto& c : m_current)
        c = QPoint(1, 1);
    // Init resets the current cells the constructor set and starts on the operators tab.
    PageControl1->setCurrentIndex(int(TableId::Operators));
}

void TFrameSetVaro::SetScannerIndicatorVisible(bool visible)
{
    Shape1->setVisible(visible);
    Label14->setVisible(visible);
}

void TFrameSetVaro::EnableKktButtons(bool enabled)
{
    // Covers the four buttons that talk to the register: clear base, write, write changed and
    // read; cleaning the table and test data stay as they are.
    Button5->setEnabled(enabled);
    Button3->setEnabled(enabled);
    btnWriteChanged->setEnabled(enabled);
    Button4->setEnabled(enabled);
}

void TFrameSetVaro::RefreshGrid(TableId id)
{
    m_models[size_t(id)]->Refresh();
}

void TFrameSetVaro::RowKnown(TableId id, int row)
{
    m_models[size_t(id)]->RowKnown(row);
}

void TFrameSetVaro::ShowMarkCount(TableId id)
{
    // The count comes from the known state of the table, so it follows every markChanged from the
    // model.
    const QString caption = MarkedCaption(id, m_reg.Known(id).MarkedCount());
    // The tab bar lays itself out again on every new text.
    if (PageControl1->tabText(int(id)) != caption)
        PageControl1->setTabText(int(id), caption);
}

void TFrameSetVaro::SetCell(TableId id, int col, int row, const QString& text)
{
    // The grid is changed first, then the model is told of that one cell so that only it is
    // repainted.
    m_reg.Grid(id).SetCell(col, row, text);
    m_models[size_t(id)]->CellChanged(col, row);
}

TableId TFrameSetVaro::ActiveTable() const
{
    return TableId(PageControl1->currentIndex());
}

void TFrameSetVaro::ShowTable(TableId id)
{
    PageControl1->setCurrentIndex(int(id));
}

bool TFrameSetVaro::SelectCell(TableId id, int col, int row)
{
    // A locked agent cell refuses the selection and leaves the recorded current cell where it was.
    if (id == TableId::Agents && m_reg.locks.IsLocked(col, row))
        return false;
    m_current[size_t(id)] = QPoint(col, row);
    return true;
}

CellList TFrameSetVaro::ListFor(TableId id, int col, int row) const
{
    return ListToOpen(id, m_reg.Grid(id), col, row);
}

void TFrameSetVaro::ListChosen(TableId id, int col, int row, int item)
{
    TGridData& grid = Grid(id);
    // The column's list kind decides what the chosen index means.
    const CellList list = ColumnList(id, col);
    if (list == CellList::AgentSign) {
        // Agent signs are handled apart because choosing one also changes the locks of the row.
        ChooseAgentSign(grid, m_reg.locks, row, item);
    } else {
        // An item index outside the list gives an empty cell, since value() returns a default
        // string.
        grid.SetCell(col, row, ListItems(list).value(item));
        // The bank agent types carry no VAT.
        if (list == CellList::SectionType && (item == kSectionTypeBankAgent || item == kSectionTypeBankSubagent))
            grid.SetCell(3, row, VatRates()[kVatNone]);
    }
    // The whole row is refreshed because the choice may have changed more than one cell, such as
    // the VAT in column 3 or locked agent cells.
    m_models[size_t(id)]->RowChanged(row);
}

void TFrameSetVaro::TabShown(int index)
{
    const TableId id = TableId(index);
    if (id == TableId::Goods) {
        // The KKT buttons go off only when the goods callback returns true; otherwise they keep
        // whatever state they had.
        if (onGoodsTabShown && onGoodsTabShown())
            EnableKktButtons(false);
        return;
    }
    if (onOtherTabShown)
        onOtherTabShown();
    EnableKktButtons(true);
    // No agent cell selected, so that no sign list opens by itself.
    if (id == TableId::Agents)
        GridView(id)->ClearCurrent();
}

bool TFrameSetVaro::CheckActiveRange(TableId id, int& first, int& last)
{
    // The range is judged against the table's size, using the texts of the active tab's two boxes.
    const TRangeCheck r = CheckRange(FirstBox(id)->text(), LastBox(id)->text(), TableDef(id).size);
    if (r.ok) {
        first = r.first;
        last = r.last;
        return true;
    }
    // RunActiveTable opens the wait window before this check, so a rejected range closes it here.
    HideWait();
    // A failed check may carry no text; then only the focus moves.
    if (!r.message.isEmpty())
        ShowMessage(this, MsgKind::Information, r.message);
    if (r.focus != RangeBox::None)
        (r.focus == RangeBox::First ? FirstBox(id) : LastBox(id))->setFocus();
    return false;
}

TRunHooks TFrameSetVaro::RunHooks(TableId id, bool reading)
{
    TRunHooks hooks;
    // Example: operators take 4 exchanges each; with 10 operators total is 40, and at done 12 the
    // bar shows 30 and the text reads "3 из 10".
    hooks.progress = [this, id, reading](int done, int total) {
        ProgressBar1->setValue(ProgressPercent(done, total));
        // The wait window covers the bar: it counts the entries too.
        const int per = ExchangesPerEntry(id);
        const QString count = reading ? QStringLiteral("Прочитано записей: %1 из %2") : QStringLiteral("Записано записей: %1 из %2");
        WaitWindow()->SetText((reading ? kReadWaitText : kWriteWaitText) + QLatin1Char('\n')
                              + count.arg(done / per).arg(total / per));
        // Lets the bar and the wait text repaint between exchanges of the run, which otherwise
        // holds the event loop.
        QCoreApplication::processEvents();
    };
    hooks.aborted = [] { return WaitAborted(); };
    hooks.pause = PauseWithEvents;
    // Only a read changes grid cells, so only a read repaints rows as they arrive.
    if (reading)
        hooks.rowWritten = [this, id](int row) { m_models[size_t(id)]->RowChanged(row); };
    // Every completed entry, read or written, becomes known, which also removes its change mark.
    hooks.entryDone = [this, id](int row) { RowKnown(id, row); };
    return hooks;
}

void TFrameSetVaro::ShowRunResult(const TRunResult& result)
{
    if (!result.ok())
        ShowMessage(this, KindOf(result.severity), result.message);
}

void TFrameSetVaro::WriteActiveTable()
{
    RunActiveTable(RunKind::Write);
}

void TFrameSetVaro::WriteChangedRows()
{
    RunActiveTable(RunKind::WriteChanged);
}

void TFrameSetVaro::ReadActiveTable()
{
    RunActiveTable(RunKind::Read);
}

void TFrameSetVaro::RunActiveTable(RunKind kind)
{
    // The m_running check keeps a click handled inside a run's processEvents from starting a
    // second run.
    if (m_running || !m_session)
        return;
    const bool reading = kind == RunKind::Read;
    const TableId id = ActiveTable();
    // The wait window opens before the range check; CheckActiveRange closes it again on a bad
    // range.
    ShowWait(reading ? kReadWaitText : kWriteWaitText, true);
    int first = 0, last = 0;
    if (!CheckActiveRange(id, first, last))
        return;
    // For write-changed, only the marked rows between first and last are sent, and progress counts
    // only these.
    const QList<int> changed = kind == RunKind::WriteChanged ? m_reg.Known(id).MarkedRows(first, last) : QList<int>();
    if (kind == RunKind::WriteChanged && changed.isEmpty()) {
        HideWait();
        ShowMessage(this, MsgKind::Information,
                    QStringLiteral("Внимание!\r\nВ диапазоне с %1 по %2 нет изменённых записей. Ничего не записано.")
                        .arg(first)
                        .arg(last));
        return;
    }
    m_running = true;
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    TRunHooks hooks = RunHooks(id, reading);
    KktLink& link = m_session->Link;
    const KktLinkArgs args = m_session->LinkArgs();
    m_session->Status.Begin(args);
    // linkRun is held until this function returns, spanning the run and everything after it.
    const KktLinkRun linkRun(link);
    // The journal may be null, in which case hooks.journal stays null and the run records nothing.
    const std::unique_ptr<TRunJournal> journal = StartSessionRun(
        *m_session, reading ? history_kind::Read : kind == RunKind::Write ? history_kind::Write : history_kind::WriteChanged);
    hooks.journal = journal.get();
    // Reads write into the grid and may change the agent locks; both writes take the grid
    // read-only.
    const TRunResult result = kind == RunKind::Read    ? ReadTable(id, Grid(id), m_reg.locks, first, last, link, args, hooks)
                              : kind == RunKind::Write ? WriteTable(id, Grid(id), first, last, link, args, hooks)
                                                       : WriteTableRows(id, Grid(id), changed, link, args, hooks);
    FinishSessionRun(journal, result.message);
    // A read leaves the bar at 0 behind it; a write leaves it where it stopped.
    if (reading)
        ProgressBar1->setValue(0);
    ProgressBar1->hide();
    HideWait();
    m_running = false;
    // A read may have locked the cell the editor is on.
    TGridView* view = GridView(id);
    const QPoint at = CurrentCell(id);
    if (reading && id == TableId::Agents && view->currentIndex().isValid() && m_reg.locks.IsLocked(at.x(), at.y()))
        view->ClearCurrent();
    // A run that went through reports the table's done message; the flag is set only for a failure
    // that was not aborted.
    m_session->Status.End(result.ok() ? RunDoneMessage(id, reading, result.entriesDone) : result.message,
                          !result.ok() && !result.aborted);
    ShowRunResult(result);
}

void TFrameSetVaro::CleanActiveTable()
{
    if (m_running)
        return;
    const TableId id = ActiveTable();
    // Cleaning also takes the locks, and the whole grid is then repainted.
    CleanTable(id, Grid(id), m_reg.locks);
    RefreshGrid(id);
}

void TFrameSetVaro::FillTestData()
{
    if (m_running)
        return;
    const QString question = TestDataQuestion(Grid(TableId::Operators), Grid(TableId::Cliche), Grid(TableId::Agents));
    // An empty question means the tables are filled without asking; a "no" leaves them unchanged.
    if (!question.isEmpty() && !ShowMessage(this, MsgKind::Question, question))
        return;
    ::FillTestData(Grid(TableId::Operators), Grid(TableId::Cliche), Grid(TableId::Agents));
    // Only the three filled tables are repainted.
    for (TableId id : {TableId::Operators, TableId::Cliche, TableId::Agents})
        RefreshGrid(id);
}

void TFrameSetVaro::ClearBaseInKkt()
{
    if (m_running || !m_session)
        return;
    if (!ShowMessage(this, MsgKind::Question, kClearBaseQuestion))
        return;
    // m_running is set before the pre-read, which runs exchanges and handles events of its own.
    m_running = true;
    const std::unique_ptr<TRunJournal> journal = StartSessionRun(*m_session, history_kind::ClearGoods);
    // With no journal the pre-read is skipped; a false result means the clear was cancelled or the
    // pre-read failed, and the journal has already been finished there.
    if (journal && !ReadUnknownGoodsFirst(*journal)) {
        m_running = false;
        return;
    }
    ShowWait(kClearBaseWaitText, false);
    const TRunResult result = ::ClearBaseInKkt(m_session->Link, m_session->LinkArgs(), journal.get());
    // The journal records a message only when the clear failed; warnings count as a clear that
    // happened.
    FinishSessionRun(journal, result.severity == RunSeverity::Error ? result.message : QString());
    HideWait();
    m_running = false;
    // The register now holds an empty base: every item of the grid that is not empty is a change.
    if (result.severity != RunSeverity::Error) {
        m_reg.Known(TableId::Goods).RememberAll(InitGrid(TableId::Goods));
        RefreshGrid(TableId::Goods);
    }
    // The result's message is shown even for a clear that went through.
    ShowMessage(this, KindOf(result.severity), result.message);
}

bool TFrameSetVaro::ReadUnknownGoodsFirst(TRunJournal& journal)
{
    // The run's one question of the register; a register that failed it gets the clear's own failure.
    QList<int> unknown;
    // Go on with the clear when the register cannot be identified, the journal cannot list rows,
    // or every goods row is already known.
    if (journal.Identify() != KKT_OK || !journal.UnknownRows(TableId::Goods, unknown) || unknown.isEmpty())
        return true;
    const KktLinkArgs args = m_session->LinkArgs();
    const MsgAnswer answer = AskYesNoCancel(
        this, QStringLiteral("История не знает, что записано в %1 товарах из %2: после очистки отменой их не вернуть.\r\n"
                             "Прочитать их из ККТ перед очисткой (около %3 при %4 бод)?\r\n"
                             "\"Нет\" - очистить без чтения, \"Отмена\" - не очищать.")
                  .arg(unknown.size())
                  .arg(TableDef(TableId::Goods).size)
                  .arg(GoodsReadTimeText(int(unknown.size()), args.speed))
                  .arg(args.speed));
    // "Нет" clears without reading anything.
    if (answer == MsgAnswer::No)
        return true;
    if (answer == MsgAnswer::Cancel) {
        // Returning false makes the caller reset m_running and skip the clear.
        journal.Finish(QStringLiteral("отменено: база не очищена"));
        return false;
    }
    // Read into a scratch grid: the window's goods stay as the user left them; the history keeps them.
    TKktRegister scratch;
    ShowWait(kReadWaitText, true);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    TRunHooks hooks = RunHooks(TableId::Goods, true);
    // Both hooks point at this window's goods model and known state, so they are cleared; the
    // journal stays set so the rows read are still recorded.
    hooks.rowWritten = nullptr;
    hooks.entryDone = nullptr;
    hooks.journal = &journal;
    // Only the unknown rows are read, each stretch of neighbouring rows as one range.
    const TRunResult read = ReadTableRows(TableId::Goods, unknown, scratch.Grid(TableId::Goods), scratch.locks, m_session->Link, args, hooks);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
    HideWait();
    if (read.ok())
        return true;
    // A failed pre-read stops the clear: its message gains "База не очищена." and goes both to the
    // journal and to the user.
    const QString message = read.message + QStringLiteral("\r\nБаза не очищена.");
    journal.Finish(message);
    ShowMessage(this, KindOf(read.severity), message);
    return false;
}

void TFrameSetVaro::GoToItem()
{
    // The typed number is checked before any grid access; a bad one leaves the focus in the box
    // for a retry.
    const TGoToItem target = CheckGoToItem(Edit11->text());
    if (!target.ok) {
        ShowMessage(this, MsgKind::Information, target.message);
        Edit11->setFocus();
        return;
    }
    TGridView* view = GridView(TableId::Goods);
    view->setFocus();
    // Column 1 of the row becomes current, and an editor opened on it gets the focus.
    view->SelectCell(1, target.row);
    if (QWidget* editor = view->CurrentEditor())
        editor->setFocus();
}

void TFrameSetVaro::OpenFind()
{
    edtFind->show();
    edtFind->setFocus(Qt::ShortcutFocusReason);
    edtFind->selectAll();
}

bool TFrameSetVaro::FindNext(bool forward)
{
    // The search starts from the current goods row; row 0 stands for no match.
    const int row = FindGoods(Grid(TableId::Goods), edtFind->text(), CurrentCell(TableId::Goods).y(), forward);
    // An empty query never shows "не найдено", even though it finds nothing.
    ShowNotFound(row == 0 && !edtFind->text().isEmpty());
    if (row == 0)
        return false;
    // As "Перейти к товару": the item's name cell becomes current; the focus stays in the field
    // so that Enter goes on to the next match.
    GridView(TableId::Goods)->SelectCell(1, row);
    return true;
}

void TFrameSetVaro::ShowNotFound(bool notFound)
{
    // Nothing is done when the state is unchanged, so text margins and styles are not reset on
    // every key.
    if (notFound == lblNotFound->isVisible())
        return;
    if (notFound) {
        lblNotFound->adjustSize();
        // Left of the clear button, wherever the style puts it; the query's text stops short of it.
        int right = edtFind->width();
        for (const QToolButton* button : edtFind->findChildren<QToolButton*>())
            if (button->isVisibleTo(edtFind))
                right = std::min(right, button->x());
        const int gap = 4;
        // Example: in a field 200 wide with the clear button at x 178 and a label 60 wide, the
        // label goes to x 114, and a right text margin of 64 keeps the typed text clear of it.
        lblNotFound->move(right - gap - lblNotFound->width(), (edtFind->height() - lblNotFound->height()) / 2);
        edtFind->setTextMargins(0, 0, lblNotFound->width() + gap, 0);
    } else {
        edtFind->setTextMargins(0, 0, 0, 0);
    }
    lblNotFound->setVisible(notFound);
    // The red background goes with the label; clearing the style sheet restores the field's normal
    // look.
    edtFind->setStyleSheet(notFound ? QStringLiteral("QLineEdit { background: #ffe0e0; }") : QString());
}

void TFrameSetVaro::Popup1C()
{
    pm1C->popup(QCursor::pos());
}

bool TFrameSetVaro::eventFilter(QObject* watched, QEvent* event)
{
    // Range boxes and the item-number box: digits and Backspace; clipboard keys are swallowed too.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // KeyPressRangeBox judges the first character a key types; keys that type nothing, such as
        // the arrows, are passed on.
        if (!text.isEmpty() && !KeyPressRangeBox(text.at(0)))
            return true;
        // Paste is swallowed here too, whatever text it carries.
        if (key->matches(QKeySequence::Paste))
            return true;
    }
    // Every other event, and every accepted key, goes on to the normal handling.
    return QFrame::eventFilter(watched, event);
}
