/*
 * Panel that drives a KktSearch one step per event-loop turn. Start creates the search and queues
 * Step. Each Step probes once, updates progress and asks every newly found register for its
 * registration data, then queues itself again until the search finishes or a stop is asked; Finish
 * then reports the outcome. m_found mirrors the search's finds with serial numbers added, and the
 * tree gets one row per entry. FirstFound fires once per search; Chosen is ignored while a search
 * runs.
 */
#include "app/ui/searchpanel.h"

#include "link/portnames.h"
#include "link/registrationdata.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Byte counts of the registration-data request and answer, used only to size that exchange's
// timeout.
constexpr int kSerialRequestBytes = 11;
constexpr int kSerialAnswerBytes = 603;

// The registration-data exchange's line time at the speed the register answered at (the lowest
// speed for a raw TCP port, whose speed is unknown), with the probe's margins.
int SerialTimeOutMs(const QString& port, int32_t speed)
{
    // A speed of zero or less (raw TCP) falls back to the first of KktLineSpeeds().
    const int32_t baud = speed > 0 ? speed : KktLineSpeeds().front();
    // Ten bits per byte on the line; at 9600 baud, 614 bytes give 6140 bits, so ceil(6140000 /
    // 9600) = 640 ms plus the probe timeout.
    const int64_t bits = int64_t(kSerialRequestBytes + kSerialAnswerBytes) * 10;
    // Adding baud - 1 rounds the millisecond count up rather than down.
    return int((bits * 1000 + baud - 1) / baud) + ProbeTimeOutMs(port, speed);
}

}  // namespace

TKktSearchPanel::TKktSearchPanel(KktLink& link, QWidget* parent, bool offerChoice)
    : QFrame(parent), m_link(link), m_offerChoice(offerChoice)
{
    StatusLabel = new QLabel(this);
    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    FoundList = new QTreeWidget(this);
    FoundList->setObjectName(QStringLiteral("FoundList"));
    FoundList->setHeaderLabels({QStringLiteral("Найдено: порт"), QStringLiteral("Скорость"), QStringLiteral("Заводской номер")});
    FoundList->setRootIsDecorated(false);
    FoundList->setUniformRowHeights(true);
    FoundList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // it is made wide enough instead
    FoundList->header()->setStretchLastSection(true);
    FoundList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    btnChoose = new QPushButton(QStringLiteral("Выбрать"), this);
    btnChoose->setToolTip(QStringLiteral("Взять порт и скорость отмеченной ККТ"));
    btnChoose->setEnabled(false);
    connect(FoundList, &QTreeWidget::itemDoubleClicked, this, &TKktSearchPanel::ChooseCurrent);
    connect(FoundList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { btnChoose->setEnabled(item != nullptr); });
    connect(btnChoose, &QPushButton::clicked, this, &TKktSearchPanel::ChooseCurrent);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(StatusLabel);
    box->addWidget(Progress);
    auto* found = new QHBoxLayout;
    found->addWidget(FoundList, 1);
    found->addWidget(btnChoose, 0, Qt::AlignBottom);
    box->addLayout(found);
    FoundList->hide();
    btnChoose->hide();
    hide();
}

TKktSearchPanel::~TKktSearchPanel() = default;

void TKktSearchPanel::Start(const QStringList& ports, const QList<int32_t>& speeds, int32_t numKkt)
{
    // Replaces any previous search; Search() and FoundSpeed now read the new one.
    m_search = std::make_unique<KktSearch>(m_link, ports, speeds, numKkt);
    m_numKkt = numKkt;
    m_found.clear();
    m_running = true;
    m_stopAsked = false;
    Progress->setValue(0);
    FoundList->clear();
    FoundList->hide();
    btnChoose->hide();
    btnChoose->setEnabled(false);
    show();
    // Shows the first probe before any runs; Step is queued rather than called so the panel paints
    // first.
    ShowNext();
    QTimer::singleShot(0, this, &TKktSearchPanel::Step);
}

void TKktSearchPanel::Stop()
{
    // Before the first Start m_search is null, and m_running is false, so Stop never touches it
    // then.
    if (!m_running)
        return;
    m_stopAsked = true;
    m_search->Stop();
}

std::optional<int32_t> TKktSearchPanel::FoundSpeed(const QString& port) const
{
    for (const TFound& f : m_found)
        if (f.report.port == port)
            return f.report.speed;
    return std::nullopt;
}

void TKktSearchPanel::Step()
{
    if (!m_running)
        return;
    // A stop asked since the last turn ends the search without another probe, as does Step
    // returning false.
    if (m_stopAsked || !m_search->Step()) {
        Finish();
        return;
    }
    Progress->setValue(m_search->percent());
    // Taken before TakeFound, so FirstFound fires only on the step where the list first becomes
    // non-empty.
    const bool first = m_found.isEmpty();
    TakeFound();
    if (first && !m_found.isEmpty())
        Q_EMIT FirstFound(m_found.first().report.port, m_found.first().report.speed);
    if (m_search->finished()) {
        Finish();
        return;
    }
    ShowNext();
    // Through the event loop: the labels repaint and a stop click is seen before the next probe.
    QTimer::singleShot(0, this, &TKktSearchPanel::Step);
}

void TKktSearchPanel::ShowNext()
{
    StatusLabel->setText(
        QStringLiteral("Поиск: %1, %2...").arg(m_search->nextPort(), ProbeSpeedText(m_search->nextSpeed())));
}

void TKktSearchPanel::TakeFound()
{
    const QList<KktPortReport> found = m_search->found();
    // Entries before m_found.size() were handled in earlier steps; only the rest are new.
    for (qsizetype i = m_found.size(); i < found.size(); ++i) {
        const KktPortReport& hit = found[i];
        StatusLabel->setText(QStringLiteral("Запрос заводского номера: %1...").arg(hit.port));
        KktLinkArgs args;
        args.port = hit.port;
        // The data request needs a real speed, so raw TCP uses the fallback speed here too.
        args.speed = hit.speed > 0 ? hit.speed : KktLineSpeeds().front();
        args.timeOut = SerialTimeOutMs(hit.port, hit.speed);
        args.numKkt = m_numKkt;
        RegistrationData data;
        // A blocking exchange within this step. A register that does not answer still gets a row,
        // with an empty serial and "-" shown.
        const bool answered = m_link.KktRegData(args, data) == KKT_OK;
        m_found.append({hit, answered ? QString::number(data.SerialNumber) : QString()});

        auto* item = new QTreeWidgetItem(FoundList, {hit.port, ProbeSpeedText(hit.speed),
                                                     answered ? m_found.last().serial : QStringLiteral("-")});
        const QString about = PortDescription(hit.port);
        if (!about.isEmpty())
            item->setToolTip(0, about);
        // The raw speed, 0 for raw TCP, is what Chosen passes on.
        item->setData(0, Qt::UserRole, hit.speed);
        // The first row becomes current, which enables "Выбрать".
        if (FoundList->topLevelItemCount() == 1)
            FoundList->setCurrentItem(item);
    }
    if (m_offerChoice && !m_found.isEmpty() && FoundList->isHidden()) {
        FoundList->show();
        btnChoose->show();
    }
    if (m_offerChoice && !m_found.isEmpty()) {
        // Every column whole, and room for the rows found (three at least, six at most).
        const auto* view = static_cast<const QAbstractItemView*>(FoundList);  // the hints are public there
        // Two finds still get room for 3 rows; eight get 6, and the list scrolls.
        const int rows = qBound(3, FoundList->topLevelItemCount(), 6);
        // The font-based minimum keeps a row's height usable when the view's hint for row 0 is
        // small.
        const int row = qMax(view->sizeHintForRow(0), FoundList->fontMetrics().height() + 6);
        const int frame = 2 * FoundList->frameWidth();
        FoundList->setFixedHeight(FoundList->header()->sizeHint().height() + rows * row + frame);
        int width = 0;
        for (int c = 0; c < FoundList->columnCount(); ++c)
            width += qMax(view->sizeHintForColumn(c), FoundList->header()->sectionSizeHint(c));
        // Room for the vertical scroll bar, which appears past six rows.
        FoundList->setMinimumWidth(width + frame + FoundList->verticalScrollBar()->sizeHint().width());
    }
}

void TKktSearchPanel::ChooseCurrent()
{
    if (m_running || !FoundList->currentItem())
        return;
    QTreeWidgetItem* item = FoundList->currentItem();
    Q_EMIT Chosen(item->text(0), item->data(0, Qt::UserRole).toInt());
}

void TKktSearchPanel::Finish()
{
    m_running = false;
    // A stopped search keeps its progress bar where it stood.
    const bool stopped = m_search->stopped();
    if (!stopped)
        Progress->setValue(100);
    const int found = int(m_found.size());
    if (stopped)
        StatusLabel->setText(QStringLiteral("Поиск остановлен."));
    else if (found == 0)
        StatusLabel->setText(QStringLiteral("ККТ не найдена."));
    else
        StatusLabel->setText(QStringLiteral("Поиск закончен: найдено ККТ - %1.").arg(found));
    Q_EMIT Finished(stopped);
}
