/*
 * Runs the several-registers write window. Within this file, rows enter the list only through
 * AddRegister, whether they come from memory, a list file or a search. Start gathers the ticked
 * rows, refuses repeated serials or ports, builds a plan through PrepareJob and asks Confirm. It
 * then runs RunFleet on a worker thread while a nested QEventLoop keeps the window live. Worker
 * hooks reach widgets only through calls queued onto the dialog's thread, mapped to list rows by
 * m_runRows, and the destructor saves the list through Remember.
 */
#include "whole/ui/fleetdialog.h"

#include "app/session.h"
#include "app/ui/filedialogs.h"
#include "app/ui/messages.h"
#include "app/ui/searchpanel.h"
#include "files/filetexts.h"
#include "files/workbook.h"
#include "link/framedump.h"
#include "link/kktsearch.h"
#include "link/netaddress.h"
#include "whole/fleetjobs.h"
#include "whole/fleetlist.h"
#include "whole/fleetsearch.h"
#include "whole/heldparts.h"

#include <QCoreApplication>
#include <QFile>
#include <QEventLoop>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <thread>

namespace {

// One register's frames for the window's log, each named by its port; handed over to the window's
// thread, since the register's own thread writes them.
class TFleetFrameLog final : public KktFrameLog {
public:
    TFleetFrameLog(QObject* receiver, QString port, std::function<void(const QString&, bool)> log)
        : m_receiver(receiver), m_port(std::move(port)), m_log(std::move(log))
    {
    }
    // Runs on the register's thread: the text is built there, then the call to log is queued onto
    // the receiver's thread with its own copies of log and text, so the queued call reads none of
    // this object's members.
    void DumpKktFrame(const uint8_t* frame, uint32_t count, bool isAnswer) override
    {
        const QString text = QStringLiteral("[%1] ").arg(m_port) + FrameDumpEntry(frame, count, isAnswer);
        QMetaObject::invokeMethod(m_receiver, [log = m_log, text, isAnswer] { log(text, isAnswer); }, Qt::QueuedConnection);
    }

private:
    QObject* m_receiver;
    QString m_port;
    std::function<void(const QString&, bool)> m_log;
};

}  // namespace

TFleetDialog::TFleetDialog(KktSession& session, const TKktRegister& reg, const TRegisterParts& held,
                           std::function<QStringList()> listPorts, TFleetMemory* memory, QWidget* parent)
    : QDialog(parent), m_session(session), m_reg(reg), m_held(held), m_listPorts(std::move(listPorts)), m_memory(memory)
{
    setWindowTitle(QStringLiteral("Запись на несколько ККТ"));
    resize(900, 640);

    // kColumns, the enum's last value, gives the column count; the header labels follow the Column
    // order, with the tick column untitled.
    lstRegisters = new QTableWidget(0, kColumns, this);
    lstRegisters->setObjectName(QStringLiteral("lstRegisters"));
    lstRegisters->setHorizontalHeaderLabels({QString(), QStringLiteral("Порт"), QStringLiteral("Название"),
                                             QStringLiteral("Скорость"), QStringLiteral("Заводской номер"),
                                             QStringLiteral("Выполнено"), QStringLiteral("Результат")});
    lstRegisters->verticalHeader()->hide();
    // Rows are the font's height plus 8 pixels, a figure the minimum height below also uses.
    lstRegisters->verticalHeader()->setDefaultSectionSize(lstRegisters->fontMetrics().height() + 8);
    lstRegisters->setSelectionMode(QAbstractItemView::NoSelection);
    lstRegisters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstRegisters->setWordWrap(false);
    lstRegisters->horizontalHeader()->setStretchLastSection(true);
    lstRegisters->setColumnWidth(kTick, 28);
    lstRegisters->setColumnWidth(kPort, 190);
    lstRegisters->setColumnWidth(kName, 150);
    lstRegisters->setColumnWidth(kSpeed, 70);
    lstRegisters->setColumnWidth(kSerial, 120);
    lstRegisters->setColumnWidth(kProgress, 110);
    // Eight registers in sight whatever the search and the missed ports below take.
    lstRegisters->setMinimumHeight(lstRegisters->horizontalHeader()->sizeHint().height() +
                                   8 * lstRegisters->verticalHeader()->defaultSectionSize() + 2 * lstRegisters->frameWidth());

    btnFind = new QPushButton(QStringLiteral("Найти ККТ"), this);
    btnList = new QPushButton(QStringLiteral("Список…"), this);
    btnList->setToolTip(QStringLiteral("Добавить ККТ из файла-списка: в строке порт, затем название (\"#\" - комментарий)"));
    SearchPanel = new TKktSearchPanel(session.Link, this, false);
    connect(btnFind, &QPushButton::clicked, this, &TFleetDialog::FindClick);
    connect(btnList, &QPushButton::clicked, this, &TFleetDialog::ListClick);
    connect(SearchPanel, &TKktSearchPanel::Finished, this, &TFleetDialog::SearchFinished);
    lblMissed = new QLabel(this);
    // Plain text, so a port or reason containing markup characters shows as written.
    lblMissed->setTextFormat(Qt::PlainText);
    lblMissed->setWordWrap(true);
    lblMissed->hide();

    auto* source = new QGroupBox(QStringLiteral("Что записать"), this);
    const TRegisterParts missing = OtherParts(m_held);
    // The caption names the held parts only when some but not all are held; with none held the
    // button is disabled on the next line, so it keeps the generic caption.
    rbAll = new QRadioButton(missing.Empty() || m_held.Empty() ? QStringLiteral("Все таблицы и параметры GSM из окна")
                                             : QStringLiteral("Все таблицы из окна, которые в нём есть: %1").arg(PartNames(m_held)),
                             source);
    rbAll->setEnabled(!m_held.Empty());
    lblLeftOut = new QLabel(source);
    lblLeftOut->setWordWrap(true);
    // With nothing held, missing is every part, so the label says the window has no tables instead
    // of listing all of them.
    lblLeftOut->setText(m_held.Empty()
                            ? QStringLiteral("В окне нет таблиц: их не читали из ККТ и не загружали из файла.")
                            : QStringLiteral("Не записываются (окно их не получало ни из ККТ, ни из файла): %1.").arg(PartNames(missing)));
    lblLeftOut->setVisible(!missing.Empty());
    rbChanged = new QRadioButton(QStringLiteral("Только изменённые записи"), source);
    rbBook = new QRadioButton(QStringLiteral("Книгу:"), source);
    // Nothing is chosen unless the window has marked rows: a click on "Записать" never means "everything".
    if (!MarkedParts(m_reg).isEmpty())
        rbChanged->setChecked(true);
    edtBook = new QLineEdit(source);
    btnBook = new QPushButton(QStringLiteral("Выбрать…"), source);
    connect(btnBook, &QPushButton::clicked, this, &TFleetDialog::ChooseBook);
    auto* bookRow = new QHBoxLayout;
    bookRow->addWidget(rbBook);
    bookRow->addWidget(edtBook, 1);
    bookRow->addWidget(btnBook);
    auto* sourceBox = new QVBoxLayout(source);
    sourceBox->addWidget(rbAll);
    sourceBox->addWidget(lblLeftOut);
    sourceBox->addWidget(rbChanged);
    sourceBox->addLayout(bookRow);
    auto* note = new QLabel(QStringLiteral("Регистрация не выполняется. Таблицы окна не меняются."), source);
    sourceBox->addWidget(note);

    lblSummary = new QLabel(this);
    lblSummary->setWordWrap(true);
    btnWrite = new QPushButton(QStringLiteral("Записать"), this);
    btnStop = new QPushButton(QStringLiteral("Остановить"), this);
    btnStop->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(btnWrite, &QPushButton::clicked, this, &TFleetDialog::Start);
    connect(btnStop, &QPushButton::clicked, this, &TFleetDialog::Stop);
    // Close goes through reject, which only stops a run instead of closing under it.
    connect(btnClose, &QPushButton::clicked, this, &TFleetDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("ККТ магазина (отметьте, на какие записать):"), this), 1);
    top->addWidget(btnList);
    top->addWidget(btnFind);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblSummary, 1);
    buttons->addWidget(btnWrite);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lstRegisters, 1);
    layout->addWidget(SearchPanel);
    layout->addWidget(lblMissed);
    layout->addWidget(source);
    layout->addLayout(buttons);

    // AddRegister appends a row for a port not yet listed, so the last row is the one just added,
    // and its tick becomes the remembered one instead of the one AddRegister chose.
    if (m_memory) {
        for (const TFleetMemory::TRow& row : m_memory->rows) {
            AddRegister(row.link, row.serial, row.name);
            lstRegisters->item(lstRegisters->rowCount() - 1, kTick)->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
        }
        edtBook->setText(m_memory->book);
    }
}

TFleetDialog::~TFleetDialog()
{
    Remember();
}

// Rebuilds the memory from the list as it stands. Each row's link starts from the session's
// current settings, with port and speed taken from the row. Speed and serial come from UserRole
// data, not the shown text, which may read "сервер" or "-" or carry a copy note.
void TFleetDialog::Remember()
{
    if (!m_memory)
        return;
    m_memory->rows.clear();
    for (int r = 0; r < lstRegisters->rowCount(); ++r) {
        TFleetMemory::TRow row;
        row.link = m_session.LinkArgs();
        row.link.port = lstRegisters->item(r, kPort)->text();
        row.link.speed = lstRegisters->item(r, kSpeed)->data(Qt::UserRole).toInt();
        row.name = lstRegisters->item(r, kName)->text();
        row.serial = lstRegisters->item(r, kSerial)->data(Qt::UserRole).toString();
        row.ticked = lstRegisters->item(r, kTick)->checkState() == Qt::Checked;
        m_memory->rows << row;
    }
    m_memory->book = edtBook->text();
}

void TFleetDialog::AddRegister(const KktLinkArgs& link, const QString& serial, const QString& name)
{
    // Found or listed again: the new row takes the old one's place, its tick and its name.
    bool ticked = true;
    QString keptName = name;
    // By default the row is appended; an existing row for the same port is removed and the new one
    // is inserted at its index, so the list order stays and each port text keeps one row.
    int at = lstRegisters->rowCount();
    for (int r = 0; r < lstRegisters->rowCount(); ++r)
        if (lstRegisters->item(r, kPort)->text() == link.port) {
            ticked = lstRegisters->item(r, kTick)->checkState() == Qt::Checked;
            // A name passed in wins; an empty one, as from a search, keeps the name the old row
            // had.
            if (keptName.isEmpty())
                keptName = lstRegisters->item(r, kName)->text();
            at = r;
            lstRegisters->removeRow(r);
            break;
        }
    // One register reached by two ports (a local line and a network address): ticked once.
    QString sameAs;
    // Runs after the same-port row is gone, so a register found again on its own port does not
    // match itself; an empty serial matches nothing.
    for (int r = 0; r < lstRegisters->rowCount() && !serial.isEmpty(); ++r)
        if (lstRegisters->item(r, kSerial)->data(Qt::UserRole).toString() == serial) {
            sameAs = lstRegisters->item(r, kPort)->text();
            break;
        }
    const int row = at;
    lstRegisters->insertRow(row);
    auto* tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Ticked only when the replaced row was ticked, or there was none, and no other row has this
    // serial.
    tick->setCheckState(ticked && sameAs.isEmpty() ? Qt::Checked : Qt::Unchecked);
    lstRegisters->setItem(row, kTick, tick);
    auto* port = new QTableWidgetItem(link.port);
    port->setToolTip(link.port);
    lstRegisters->setItem(row, kPort, port);
    auto* named = new QTableWidgetItem(keptName);
    named->setToolTip(keptName);
    lstRegisters->setItem(row, kName, named);
    // A register behind a raw TCP port runs at its device server's speed, which the link does not set.
    const bool serverSpeed = IsRawTcpPortName(link.port);
    auto* speed = new QTableWidgetItem(serverSpeed ? QStringLiteral("сервер") : QString::number(link.speed));
    // UserRole keeps the numeric speed even when the cell reads "сервер"; Start and Remember read
    // it back from there.
    speed->setData(Qt::UserRole, link.speed);
    speed->setToolTip(ProbeSpeedText(serverSpeed ? 0 : link.speed));
    lstRegisters->setItem(row, kSpeed, speed);
    auto* number = new QTableWidgetItem(serial.isEmpty() ? QStringLiteral("-") : serial);
    // The text shows "-" for an unknown serial while UserRole stays empty, which is what Start,
    // Confirm and Remember test.
    number->setData(Qt::UserRole, serial);
    lstRegisters->setItem(row, kSerial, number);
    // Each row owns a 0..100 bar as a cell widget; Start, ShowProgress and ShowReport cast it back
    // to QProgressBar.
    auto* bar = new QProgressBar(lstRegisters);
    bar->setRange(0, 100);
    bar->setValue(0);
    lstRegisters->setCellWidget(row, kProgress, bar);
    auto* result = new QTableWidgetItem(sameAs.isEmpty() ? QString() : QStringLiteral("та же ККТ, что на порту %1").arg(sameAs));
    result->setForeground(QColor(96, 96, 96));
    lstRegisters->setItem(row, kResult, result);
    // Whole addresses and names: the columns grow to the longest (a name up to a sensible width).
    const QFontMetrics metrics(lstRegisters->font());
    constexpr int kCellMargin = 16;
    // Both columns only grow: a port 300 pixels wide makes the column 316, and a name is capped at
    // 280, so a 400-pixel name gives 280 unless the column is already wider.
    lstRegisters->setColumnWidth(kPort, qMax(lstRegisters->columnWidth(kPort), metrics.horizontalAdvance(link.port) + kCellMargin));
    lstRegisters->setColumnWidth(
        kName, qMax(lstRegisters->columnWidth(kName), qMin(metrics.horizontalAdvance(keptName) + kCellMargin, 280)));
}

bool TFleetDialog::LoadList(const QString& fileName)
{
    QList<TListedPort> listed;
    QString error;
    // The '@' prefix makes ReadFleetList take the text as a file name; on failure nothing is
    // added.
    if (!ReadFleetList(QLatin1Char('@') + fileName, listed, error)) {
        ShowMessage(this, MsgKind::Error, QStringLiteral("Внимание!\r\nСписок ККТ не загружен:\r\n%1").arg(error));
        return false;
    }
    for (const TListedPort& entry : listed) {
        // Each listed port takes the session's current link settings with only the port replaced;
        // the serial stays unknown until a search or a run reports it.
        KktLinkArgs link = m_session.LinkArgs();
        link.port = entry.port;
        AddRegister(link, QString(), entry.name);
    }
    return true;
}

void TFleetDialog::ListClick()
{
    const QString name = ChooseFileName(this, FileDialogMode::Open,
                                        QStringLiteral("Список ККТ (*.txt *.list);;Все файлы (*)"), QStringLiteral("txt"));
    if (!name.isEmpty())
        LoadList(name);
}

void TFleetDialog::FindClick()
{
    // The same button stops a running search instead of starting another.
    if (SearchPanel->Running()) {
        SearchPanel->Stop();
        return;
    }
    btnFind->setText(QStringLiteral("Остановить поиск"));
    // Write and List stay disabled until SearchFinished, so neither a run nor a list load changes
    // the list while the search fills it.
    btnWrite->setEnabled(false);
    btnList->setEnabled(false);
    lblMissed->hide();
    SearchPanel->Start(m_listPorts(), KktLineSpeeds(), m_session.StructSett.NumKKT);
}

void TFleetDialog::SearchFinished()
{
    btnFind->setText(QStringLiteral("Найти ККТ"));
    // Each found register goes through AddRegister, which replaces a row on the same port and
    // leaves a second port of an already listed serial unticked.
    for (const TKktSearchPanel::TFound& found : SearchPanel->Found()) {
        KktLinkArgs link = m_session.LinkArgs();
        link.port = found.report.port;
        if (found.report.speed > 0)  // over raw TCP the server's; the settings' speed stands in, never sent
            link.speed = found.report.speed;
        AddRegister(link, found.serial);
    }
    btnWrite->setEnabled(true);
    btnList->setEnabled(true);
    // Only ports that were not found make lines; the label stays hidden when every port answered.
    const QStringList missed = SearchMisses(SearchPanel->Search()->reports());
    lblMissed->setText(QStringLiteral("Не ответили:\n  ") + missed.join(QStringLiteral("\n  ")));
    lblMissed->setVisible(!missed.isEmpty());
    // The summary is set here only when the list ends up empty; otherwise it keeps the last run's
    // text.
    if (lstRegisters->rowCount() == 0)
        lblSummary->setText(QStringLiteral("ККТ не найдена."));
}

void TFleetDialog::ChooseBook()
{
    const QString name = ChooseFileName(this, FileDialogMode::Open, filetexts::kWorkbookFilter, filetexts::kWorkbookSuffix);
    // A cancelled file dialog leaves the book field and the chosen source as they were.
    if (name.isEmpty())
        return;
    edtBook->setText(name);
    rbBook->setChecked(true);
}

namespace {

// "  \"Товары\" - записей: 6000" for every part of `parts` over its whole range.
QStringList WholeParts(const TRegisterParts& parts)
{
    QStringList what;
    for (int i = 0; i < kPartCount; ++i)
        if (parts.Has(TableId(i)))
            what << QStringLiteral("  \"%1\" - записей: %2").arg(TableDef(TableId(i)).caption).arg(TableDef(TableId(i)).size);
    return what;
}

}  // namespace

TFleetDialog::TPlan TFleetDialog::PrepareJob()
{
    // Sources are tried in the order all, changed, book; with none checked the method stops with a
    // message, since nothing is preselected unless rows are marked.
    if (rbAll->isChecked())
        return {WriteAllJob(m_reg, m_held, QString(), WindowHistoryPlace(), history_kind::Write), WholeParts(m_held)};
    if (rbChanged->isChecked()) {
        // MarkedParts is evaluated now, not when the dialog was built; no marked rows means no
        // job.
        const QList<TUnsentPart> parts = MarkedParts(m_reg);
        if (parts.isEmpty()) {
            ShowMessage(this, MsgKind::Information, QStringLiteral("Внимание!\r\nНет изменённых записей. Ничего не записано."));
            return {};
        }
        QStringList what;
        for (const TUnsentPart& part : parts)
            what << QStringLiteral("  \"%1\" - записей: %2").arg(part.Caption()).arg(part.rows.size());
        return {WriteRowsJob(m_reg, parts, WindowHistoryPlace(), history_kind::WriteChanged), what};
    }
    if (!rbBook->isChecked()) {
        ShowMessage(this, MsgKind::Information,
                    QStringLiteral("Внимание!\r\nВыберите, что записать: таблицы из окна, изменённые записи или книгу."));
        return {};
    }
    // The whole book is checked before the first exchange: no register gets half of it.
    const QString file = edtBook->text();
    // m_book is cleared first so nothing from an earlier book stays in it.
    m_book = TKktRegister();
    const TWorkbookLoad load = LoadWorkbook(file, m_book);
    // A load error, or a problem WorkbookWriteProblem finds in the loaded parts, stops everything
    // before any register is reached.
    QString problem = load.ok() ? WorkbookWriteProblem(m_book, load.parts) : load.error;
    if (!problem.isEmpty()) {
        ShowMessage(this, MsgKind::Error, QStringLiteral("Внимание!\r\nКнига \"%1\" не записана:\r\n%2").arg(file, problem));
        return {};
    }
    // The book's own parts are sent over their whole range, with WorkbookSerial of the file, and
    // history records a restore.
    return {WriteAllJob(m_book, load.parts, WorkbookSerial(file), WindowHistoryPlace(), history_kind::Restore),
            WholeParts(load.parts)};
}

bool TFleetDialog::Confirm(const TPlan& plan, const QList<int>& rows)
{
    // Each ticked row contributes its serial, or its port when the serial is unknown: a row with a
    // known serial and one on COM3 without one list that serial, then "номер не известен (COM3)".
    QStringList serials;
    for (int row : rows) {
        const QString serial = lstRegisters->item(row, kSerial)->data(Qt::UserRole).toString();
        serials << (serial.isEmpty() ? QStringLiteral("номер не известен (%1)").arg(lstRegisters->item(row, kPort)->text())
                                     : serial);
    }
    return ShowMessage(this, MsgKind::Question,
                       QStringLiteral("Внимание!\r\nБудет записано:\r\n%1\r\nв ККТ: %2 (заводские номера: %3).\r\nЗаписать?")
                           .arg(plan.what.join(QStringLiteral("\r\n")))
                           .arg(rows.size())
                           .arg(serials.join(QStringLiteral(", "))));
}

bool TFleetDialog::Start()
{
    // Start is public and the run keeps events flowing through a nested loop, so a second call
    // during a run returns at once.
    if (m_running)
        return false;
    QList<TFleetRegister> registers;
    m_runRows.clear();
    QStringList ports;
    // Maps each known serial to the first ticked port holding it; empty serials skip the check, so
    // several unidentified registers may be ticked together.
    QHash<QString, QString> serialPorts;
    for (int r = 0; r < lstRegisters->rowCount(); ++r) {
        if (lstRegisters->item(r, kTick)->checkState() != Qt::Checked)
            continue;
        KktLinkArgs link = m_session.LinkArgs();
        link.port = lstRegisters->item(r, kPort)->text();
        link.speed = lstRegisters->item(r, kSpeed)->data(Qt::UserRole).toInt();
        const QString serial = lstRegisters->item(r, kSerial)->data(Qt::UserRole).toString();
        if (!serial.isEmpty() && serialPorts.contains(serial)) {
            ShowMessage(this, MsgKind::Warning,
                        QStringLiteral("Внимание!\r\nККТ %1 отмечена дважды: на портах %2 и %3. Оставьте отмеченным один.")
                            .arg(serial, serialPorts.value(serial), link.port));
            return false;
        }
        serialPorts.insert(serial, link.port);
        registers.append({link, lstRegisters->item(r, kName)->text()});
        ports << link.port;
        // m_runRows[i] is the list row of registers[i]; every hook's index goes through it.
        m_runRows << r;
    }
    if (registers.isEmpty()) {
        ShowMessage(this, MsgKind::Information, QStringLiteral("Внимание!\r\nНе отмечено ни одной ККТ."));
        return false;
    }
    // A port ticked twice stops the run before any plan is built or any question is asked.
    if (const QString twice = RepeatedPort(ports); !twice.isEmpty()) {
        ShowMessage(this, MsgKind::Warning, QStringLiteral("Внимание!\r\nПорт %1 отмечен дважды.").arg(twice));
        return false;
    }
    const TPlan plan = PrepareJob();
    // No job means PrepareJob already showed why; a No to the question sends nothing.
    if (!plan.job || !Confirm(plan, m_runRows))
        return false;

    for (int i = 0; i < m_runRows.size(); ++i) {
        const int row = m_runRows[i];
        static_cast<QProgressBar*>(lstRegisters->cellWidget(row, kProgress))->setValue(0);
        QTableWidgetItem* result = lstRegisters->item(row, kResult);
        // The first kFleetJobs registers are labelled as running and the rest as waiting; the
        // started hook relabels each one when its turn comes.
        result->setText(i < kFleetJobs ? QStringLiteral("выполняется") : QStringLiteral("ждёт очереди"));
        result->setForeground(palette().color(QPalette::Text));
    }
    // One frame log per register, indexed like registers. The logs and the hooks live on this
    // stack frame, which does not return before the worker is joined.
    std::vector<std::unique_ptr<TFleetFrameLog>> logs;
    for (const TFleetRegister& r : registers)
        logs.push_back(std::make_unique<TFleetFrameLog>(this, r.link.port, logFrame ? logFrame : [](const QString&, bool) {}));
    TFleetHooks hooks;
    // The hooks run on the registers' threads and touch no widget; each queues its work onto the
    // dialog's thread.
    hooks.started = [this](int i) {
        QMetaObject::invokeMethod(
            this, [this, i] { lstRegisters->item(m_runRows[i], kResult)->setText(QStringLiteral("выполняется")); },
            Qt::QueuedConnection);
    };
    hooks.progress = [this](int i, const TWholeProgress& p) {
        QMetaObject::invokeMethod(this, [this, i, p] { ShowProgress(m_runRows[i], p); }, Qt::QueuedConnection);
    };
    hooks.finished = [this](int i, const TFleetReport& r) {
        QMetaObject::invokeMethod(this, [this, i, r] { ShowReport(m_runRows[i], r); }, Qt::QueuedConnection);
    };
    // Stop sets m_stop from the dialog's thread through the nested loop; the atomic lets the
    // registers' threads see it.
    hooks.aborted = [this] { return m_stop.load(); };
    hooks.frameLog = [&logs](int i) -> KktFrameLog* { return logs[size_t(i)].get(); };

    // Cleared before each run, so a Stop from an earlier run aborts nothing.
    m_stop = false;
    SetBusy(true);
    // The nested loop keeps bars, frames and Stop alive while the worker runs. The worker queues
    // quit after RunFleet returns, and reports is read only after join.
    QEventLoop loop;
    QList<TFleetReport> reports;
    std::thread worker([&] {
        reports = RunFleet(registers, plan.job, hooks);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    QCoreApplication::sendPostedEvents(this);  // the last bars and frames before the summary
    SetBusy(false);
    // Only the first history problem is shown, however many registers hit one.
    for (const TFleetReport& r : reports)
        if (!r.historyProblem.isEmpty()) {
            ShowMessage(this, MsgKind::Warning, r.historyProblem);
            break;
        }

    int failed = 0;
    for (const TFleetReport& r : reports)
        failed += r.ok ? 0 : 1;
    // Five reports with two failures read "Не удалось записать в ККТ: 2 из 5 (причина - в
    // списке)."
    lblSummary->setText(failed == 0 ? QStringLiteral("Записано во все ККТ: %1.").arg(reports.size())
                                    : QStringLiteral("Не удалось записать в ККТ: %1 из %2 (причина - в списке).")
                                          .arg(failed)
                                          .arg(reports.size()));
    // True even when every register failed; false means no run began.
    return true;
}

void TFleetDialog::ShowProgress(int row, const TWholeProgress& progress)
{
    // The bar takes the percent, and the result cell shows the progress's part text until the
    // report replaces it.
    static_cast<QProgressBar*>(lstRegisters->cellWidget(row, kProgress))->setValue(progress.percent);
    lstRegisters->item(row, kResult)->setText(progress.part);
}

void TFleetDialog::ShowReport(int row, const TFleetReport& report)
{
    // Only a success fills the bar; a failure leaves it where the last progress put it.
    if (report.ok)
        static_cast<QProgressBar*>(lstRegisters->cellWidget(row, kProgress))->setValue(100);
    // The reported serial goes into UserRole too, so the next Start's duplicate check, Confirm and
    // Remember use it; a differing sourceSerial adds a copy note to the text only.
    if (!report.serial.isEmpty()) {
        QTableWidgetItem* serial = lstRegisters->item(row, kSerial);
        serial->setData(Qt::UserRole, report.serial);
        serial->setText(report.sourceSerial.isEmpty() || report.sourceSerial == report.serial
                            ? report.serial
                            : QStringLiteral("%1 (копия с %2)").arg(report.serial, report.sourceSerial));
    }
    QTableWidgetItem* result = lstRegisters->item(row, kResult);
    // Reads as result, entries, then time, with "ошибка: " in front of a failed result.
    result->setText(QStringLiteral("%1; записей: %2; %3").arg(report.ok ? report.result : QStringLiteral("ошибка: ") + report.result)
                        .arg(report.entries)
                        .arg(FleetSeconds(report.ms)));
    result->setToolTip(result->text());
    result->setForeground(report.ok ? QColor(0, 128, 0) : QColor(192, 0, 0));
}

void TFleetDialog::SetBusy(bool busy)
{
    // m_running is what Start and reject test.
    m_running = busy;
    btnWrite->setEnabled(!busy);
    btnFind->setEnabled(!busy);
    btnList->setEnabled(!busy);
    btnClose->setEnabled(!busy);
    btnStop->setEnabled(busy);
    // The list stays scrollable under a run (a chain's registers are more than a screen); only its
    // ticks are locked.
    for (int r = 0; r < lstRegisters->rowCount(); ++r)
        lstRegisters->item(r, kTick)->setFlags(busy ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
}

void TFleetDialog::reject()
{
    // Never closed under a run: the registers' threads write into it.
    if (m_running) {
        // Stop only raises the flag; the dialog stays until the run ends and is closed again.
        // Escape and the title bar's close button also come here.
        Stop();
        return;
    }
    // A running search is stopped before the dialog goes.
    if (SearchPanel->Running())
        SearchPanel->Stop();
    QDialog::reject();
}
