/*
 * Builds the module-parameters frame: a fixed-size two-column table over GsmGridModel, a device
 * combo box laid over the device-type cell, a read-only help text, and the write and read buttons
 * with a progress bar. The frame filters events from the table, its cell editors and the combo
 * box. Each typed key is checked against the row's input rule, and the combo box appears on the
 * device row and hides when focus leaves it. The buttons run writes and reads through the
 * session's link, wrapped in BeginTransfer/EndTransfer, the run journal and the session status.
 * Init must give the session first; until then the click handlers return without doing anything.
 */
#include "module/ui/gsmsettingframe.h"

#include "tables/sessionrun.h"

#include "app/session.h"
#include "app/ui/messages.h"
#include "fiscal/keypresskomponents.h"
#include "module/gsmgrid.h"
#include "module/gsmtransfer.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// These sizes also set the table's fixed size in Init, so it holds exactly gsm::kRows rows with no
// scroll bars.
constexpr int kCaptionWidth = 250;
constexpr int kValueWidth = 595;
constexpr int kRowHeight = 24;

// Help text shown under the grid, joined into one text with newlines.
const char* const kInfoLines[] = {
    "",
    "Для ККТ с GSM модулем заполняются следующие поля:",
    " * PIN-код сим карты",
    " * APN строка для подключения к Internet. Уточняйте у оператора сотовой связи.",
    " * Логин для подключения к Internet. Уточняйте у оператора сотовой связи.",
    " * Пароль для подключения к Intenet. Уточняйте у оператора сотовой связи.",
    "",
    "Для ККТ с Wi-Fi модулем заполняются следующие поля:",
    " * PIN-код сим карты не заполняется.",
    " * APN строка для подключения к Internet. Наименование Wi-Fi сети. ",
    " * Логин для подключения к Internet. Логин Wi-Fi сети.",
    " * Пароль для подключения к Intenet. Пароль Wi-Fi сети.",
};

// The tint of a marked row, as in the tables frame.
constexpr QRgb kMarkedRowTint = 0xFFF2C6;

// Cell editors pass every key through the frame's row rule first; marked rows are tinted.
class GsmCellDelegate : public QStyledItemDelegate {
public:
    // m_filter receives every editor's events; the frame passes itself.
    GsmCellDelegate(QObject* filter, QObject* parent) : QStyledItemDelegate(parent), m_filter(filter) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only a GsmGridModel can report marked rows; any other model keeps the default
        // background.
        if (const auto* grid = qobject_cast<const GsmGridModel*>(index.model());
            grid && grid->IsMarked(GsmGridModel::GridRow(index)))
            option->backgroundBrush = QColor(kMarkedRowTint);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Without this filter, keys typed into an open editor would bypass GsmKeyAllowed. The
        // frame's eventFilter returns true to swallow a refused key.
        editor->installEventFilter(m_filter);
        return editor;
    }

private:
    QObject* m_filter;
};

}  // namespace

TFrameGsmSetting::TFrameGsmSetting(TKktRegister& reg, QWidget* parent) : QFrame(parent), m_reg(reg)
{
    // The model works on the register's own grid and known state for the module table, so
    // transfers and edits share one set of data.
    m_grid = new GsmGridModel(reg.Grid(TableId::Module), reg.Known(TableId::Module), this);

    lblTitle = new QLabel(QStringLiteral("Параметры GSM/Wi-Fi"), this);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 2);
    lblTitle->setFont(titleFont);

    sgGsm = new QTableView(this);
    sgGsm->setObjectName(QStringLiteral("sgGsm"));
    sgGsm->setModel(m_grid);
    // The delegate is parented to the table, so it lives as long as the view.
    sgGsm->setItemDelegate(new GsmCellDelegate(this, sgGsm));
    sgGsm->setSelectionMode(QAbstractItemView::SingleSelection);
    sgGsm->setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed opens an editor on typing, which is why sgGsmKeyPress treats a key on a
    // non-empty, unedited cell as replacing selected text.
    sgGsm->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    sgGsm->verticalHeader()->hide();
    sgGsm->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgGsm->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sgGsm->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgGsm->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sgGsm->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgGsm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table itself is filtered so that keys pressed before an editor opens are checked too.
    sgGsm->installEventFilter(this);
    connect(sgGsm->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { sgGsmSelectCell(current); });

    cbbDevice = new QComboBox(this);
    cbbDevice->setObjectName(QStringLiteral("cbbDevice"));
    cbbDevice->addItems({QStringLiteral("GSM"), QStringLiteral("WI-FI")});
    cbbDevice->setCurrentIndex(0);
    // Hidden until the device row is selected. It is a child of the frame, not of the table, so
    // sgGsmSelectCell maps the cell into frame coordinates.
    cbbDevice->hide();
    cbbDevice->installEventFilter(this);
    // activated fires only on a user's choice, so setting the index in cbbDeviceEnter does not
    // write a value back.
    connect(cbbDevice, &QComboBox::activated, this, [this](int item) { cbbDeviceChange(item); });

    memoInfo = new QPlainTextEdit(this);
    memoInfo->setReadOnly(true);
    memoInfo->setFrameShape(QFrame::NoFrame);
    memoInfo->setFocusPolicy(Qt::NoFocus);
    memoInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette infoPalette = memoInfo->palette();
    // Base takes the window colour, so the help text looks like part of the frame.
    infoPalette.setColor(QPalette::Base, infoPalette.color(QPalette::Window));
    memoInfo->setPalette(infoPalette);
    QStringList info;
    for (const char* line : kInfoLines)
        info << QString::fromUtf8(line);
    memoInfo->setPlainText(info.join(QLatin1Char('\n')));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    Button3 = new QPushButton(QStringLiteral("Записать в ККТ"), this);
    btnWriteChanged = new QPushButton(QStringLiteral("Записать изменённые"), this);
    btnWriteChanged->setObjectName(QStringLiteral("btnWriteChanged"));
    Button4 = new QPushButton(QStringLiteral("Прочитать из ККТ"), this);
    lblChanged = new QLabel(this);
    lblChanged->hide();
    connect(Button3, &QPushButton::clicked, this, &TFrameGsmSetting::Button3Click);
    connect(btnWriteChanged, &QPushButton::clicked, this, &TFrameGsmSetting::WriteChangedClick);
    connect(m_grid, &GsmGridModel::marksChanged, this, &TFrameGsmSetting::ShowMarkCount);
    connect(Button4, &QPushButton::clicked, this, &TFrameGsmSetting::Button4Click);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblChanged);
    bottom->addStretch(1);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(Button3);
    bottom->addWidget(btnWriteChanged);
    bottom->addWidget(Button4);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(sgGsm, 0, Qt::AlignLeft);
    layout->addWidget(memoInfo, 1);
    layout->addLayout(bottom);
}

void TFrameGsmSetting::Init(KktSession& session)
{
    m_session = &session;
    sgGsm->setColumnWidth(0, kCaptionWidth);
    sgGsm->setColumnWidth(1, kValueWidth);
    // frameWidth is counted on both sides. With a frame of 1, the width is 250 + 595 + 2 = 847 and
    // the height is the header height + gsm::kRows × 24 + 2.
    const int frame = 2 * sgGsm->frameWidth();
    sgGsm->setFixedSize(kCaptionWidth + kValueWidth + frame,
                        sgGsm->horizontalHeader()->sizeHint().height() + gsm::kRows * kRowHeight + frame);
    // Grid rows are counted from 1, as GridRow and the transfer functions use them; model index
    // rows are one less.
    CurrentGsmRow = 1;
}

void TFrameGsmSetting::sgGsmSelectCell(const QModelIndex& current)
{
    if (!current.isValid())
        return;
    // The caption column is fixed: a click there lands on the row's value.
    if (current.column() == 0) {
        sgGsm->setCurrentIndex(m_grid->index(current.row(), 1));
        return;
    }
    // GridRow turns the model index into the 1-based row that Value and SetValue take.
    CurrentGsmRow = GsmGridModel::GridRow(current);
    if (CurrentGsmRow != gsm::DeviceRow)
        return;
    // The box is placed one pixel in and one pixel larger than the cell. Giving it focus makes the
    // filter call cbbDeviceEnter.
    const QRect cell = sgGsm->visualRect(current);
    const QPoint topLeft = sgGsm->viewport()->mapTo(this, cell.topLeft());
    cbbDevice->setGeometry(topLeft.x() + 1, topLeft.y() + 1, cell.width() + 1, cell.height() + 1);
    cbbDevice->raise();
    cbbDevice->show();
    cbbDevice->setFocus(Qt::OtherFocusReason);
}

void TFrameGsmSetting::cbbDeviceEnter()
{
    // A stored value that matches neither item yields -1, which leaves the box with no item shown.
    cbbDevice->setCurrentIndex(cbbDevice->findText(m_grid->Value(gsm::DeviceRow), Qt::MatchExactly));
}

void TFrameGsmSetting::cbbDeviceChange(int item)
{
    // A negative index is ignored; the chosen text goes straight into the model for the current
    // row.
    if (item >= 0)
        m_grid->SetValue(CurrentGsmRow, cbbDevice->itemText(item));
}

void TFrameGsmSetting::cbbDeviceExit()
{
    cbbDevice->hide();
    // The grid row is 1-based and the model row 0-based, hence the minus one; the selection
    // returns to the value cell.
    sgGsm->setCurrentIndex(m_grid->index(CurrentGsmRow - 1, 1));
}

bool TFrameGsmSetting::sgGsmKeyPress(QObject* watched, QKeyEvent* event)
{
    const QChar key = KeyEventChar(event->key(), event->modifiers(), event->text());
    // Enter commits the cell and moves on, as in any grid: it is not a character of the value.
    if (key.isNull() || key == QChar(keycode::Enter))
        return false;
    QString text = m_grid->Value(CurrentGsmRow);
    // A key typed on a cell that is not being edited opens the editor with the whole text selected.
    bool hasSelection = !text.isEmpty();
    // When the key comes from an open line editor, its live text and selection decide instead of
    // the stored value.
    if (auto* editor = qobject_cast<QLineEdit*>(watched)) {
        text = editor->text();
        hasSelection = editor->hasSelectedText();
    }
    // When GsmKeyAllowed refuses the key this returns true, and eventFilter passes that on to
    // swallow it.
    return !GsmKeyAllowed(CurrentGsmRow, text, hasSelection, key);
}

bool TFrameGsmSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cbbDevice) {
        // The drop-down list takes the focus for a moment; that is neither entering nor leaving.
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            cbbDeviceEnter();
        else if (event->type() == QEvent::FocusOut &&
                 static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            cbbDeviceExit();
        // The combo box's own events always continue to it.
        return false;
    }
    // Everything else filtered here, the table and the cell editors, has its key presses checked;
    // other events pass.
    if (event->type() == QEvent::KeyPress)
        return sgGsmKeyPress(watched, static_cast<QKeyEvent*>(event));
    return false;
}

void TFrameGsmSetting::BeginTransfer()
{
    // A second run must not start between the exchanges of this one.
    Button3->setEnabled(false);
    btnWriteChanged->setEnabled(false);
    Button4->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // processEvents lets the disabled buttons and the empty bar paint before the exchanges block
    // the event loop.
    QApplication::processEvents();
}

void TFrameGsmSetting::ShowProgress(int percent)
{
    ProgressBar1->setValue(percent);
    // Without this the bar would not repaint while the run blocks the event loop.
    QApplication::processEvents();
}

void TFrameGsmSetting::EndTransfer()
{
    ProgressBar1->hide();
    Button3->setEnabled(true);
    btnWriteChanged->setEnabled(true);
    Button4->setEnabled(true);
}

void TFrameGsmSetting::Button3Click()
{
    WriteRows(WholeRange(TableId::Module));
}

void TFrameGsmSetting::WriteChangedClick()
{
    if (!m_session)
        return;
    // An empty list of marked rows ends with a notice and no exchange.
    const QList<int> rows = m_grid->MarkedRows();
    if (rows.isEmpty()) {
        ShowMessage(this, MsgKind::Information,
                    QStringLiteral("Внимание!\r\nНет изменённых параметров. Ничего не записано."));
        return;
    }
    WriteRows(rows);
}

TRunHooks TFrameGsmSetting::RunHooks()
{
    TRunHooks hooks;
    // Each row a run reports as done is passed to the model's RowKnown. This also applies to runs
    // started outside the frame that use these hooks.
    hooks.entryDone = [this](int row) { m_grid->RowKnown(row); };
    return hooks;
}

void TFrameGsmSetting::WriteRows(const QList<int>& rows)
{
    if (!m_session)
        return;
    BeginTransfer();
    TRunHooks hooks = RunHooks();
    hooks.progress = [this](int done, int total) { ShowProgress(ProgressPercent(done, total)); };
    m_session->Status.Begin(m_session->LinkArgs());
    const KktLinkRun linkRun(m_session->Link);
    // The kind is Write whenever the row count equals the module table's size. So writing changed
    // rows when every row is marked also counts as a full write.
    const std::unique_ptr<TRunJournal> journal = StartSessionRun(
        *m_session, rows.size() == TableDef(TableId::Module).size ? history_kind::Write : history_kind::WriteChanged);
    hooks.journal = journal.get();
    const TRunResult r = WriteGsmRows(m_session->Link, m_session->LinkArgs(), m_reg.Grid(TableId::Module), rows, hooks);
    FinishSessionRun(journal, r.message);
    // The second argument is true only when the run failed without being aborted; on success the
    // status gets a written-rows message.
    m_session->Status.End(r.ok() ? RunDoneMessage(TableId::Module, false, r.entriesDone) : r.message, !r.ok() && !r.aborted);
    if (!r.ok())
        ShowMessage(this, MsgKind::Error, r.message);
    EndTransfer();
}

void TFrameGsmSetting::ShowMarkCount()
{
    const int marked = m_grid->MarkedCount();
    // The label shows the marked count and is hidden at zero.
    lblChanged->setText(QStringLiteral("Изменено строк: %1 (отмечены «*»)").arg(marked));
    lblChanged->setVisible(marked > 0);
}

void TFrameGsmSetting::Button4Click()
{
    if (!m_session)
        return;
    BeginTransfer();
    TRunHooks hooks = RunHooks();
    hooks.progress = [this](int done, int total) { ShowProgress(ProgressPercent(done, total)); };
    m_session->Status.Begin(m_session->LinkArgs());
    const KktLinkRun linkRun(m_session->Link);
    const std::unique_ptr<TRunJournal> journal = StartSessionRun(*m_session, history_kind::Read);
    hooks.journal = journal.get();
    // The read fills the register's module grid directly.
    const TRunResult r = ReadGsmParams(m_session->Link, m_session->LinkArgs(), m_reg.Grid(TableId::Module), hooks);
    FinishSessionRun(journal, r.message);
    // RunDoneMessage gets true here for a read, where WriteRows passes false.
    m_session->Status.End(r.ok() ? RunDoneMessage(TableId::Module, true, r.entriesDone) : r.message, !r.ok() && !r.aborted);
    if (!r.ok())
        ShowMessage(this, MsgKind::Error, r.message);
    EndTransfer();
}
