/*
 * Provides one frameless, always-on-top wait window for the run, showing a message on a tinted
 * panel, an optional "Прервать" button and a wait cursor while shown. A file-level pointer records
 * the current window. The first TfrmWait constructed registers itself, and WaitWindow() makes one
 * on demand when none exists, which is freed as the application ends. The free functions forward
 * to that window, and the abort flag set by the button or Esc is read through WaitAborted() until
 * the next ShowWait clears it.
 */
#include "app/ui/uwait.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kWidth = 387;
constexpr int kHeight = 77;
constexpr int kLabelWidth = 339;
constexpr int kLabelHeight = 49;
constexpr int kAbortRow = 40;  // room for "Прервать" below the message
const QColor kBackground(234, 247, 255);

TfrmWait* g_instance = nullptr;
bool g_ownInstance = false;  // made by WaitWindow(), freed with the application

// Registered with qAddPostRoutine, so it runs while the application object is destroyed, and it
// deletes the window only when WaitWindow() made it.
void deleteOwnInstance()
{
    if (g_ownInstance)
        delete g_instance;
}

}  // namespace

TfrmWait::TfrmWait(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Окно ожидания"));

    pnl1 = new QFrame(this);
    pnl1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnl1->setLineWidth(1);
    QPalette pal = pnl1->palette();
    pal.setColor(QPalette::Window, kBackground);
    pnl1->setPalette(pal);
    pnl1->setAutoFillBackground(true);

    lbl1 = new QLabel(QStringLiteral("Идет очистка базы в ККМ... Подождите"), pnl1);
    lbl1->setGeometry((kWidth - kLabelWidth) / 2, (kHeight - kLabelHeight) / 2, kLabelWidth, kLabelHeight);
    lbl1->setAlignment(Qt::AlignCenter);
    lbl1->setWordWrap(true);
    QFont font;
    font.setFamilies({QStringLiteral("Cambria"), QStringLiteral("DejaVu Serif")});
    font.setPixelSize(16);
    font.setBold(true);
    lbl1->setFont(font);

    btnAbort = new QPushButton(QStringLiteral("Прервать"), pnl1);
    btnAbort->setGeometry((kWidth - 110) / 2, kHeight, 110, 28);
    btnAbort->hide();
    connect(btnAbort, &QPushButton::clicked, this, [this] { m_abort = true; });

    setFixedSize(kWidth, kHeight);
    pnl1->setGeometry(rect());

    // The program's own wait window takes over from one that was made on demand before it.
    if (g_ownInstance && g_instance && !g_instance->isVisible()) {
        delete g_instance;  // clears g_instance and g_ownInstance
    }
    // Only the first window registers. A later one, or one made while a visible on-demand window
    // exists, is not reached by the free functions.
    if (!g_instance)
        g_instance = this;
}

TfrmWait::~TfrmWait()
{
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
    if (g_instance == this) {
        g_instance = nullptr;
        g_ownInstance = false;
    }
}

void TfrmWait::ShowWait(const QString& text, bool abortable)
{
    m_abort = false;
    lbl1->setText(text);
    btnAbort->setVisible(abortable);
    // Fit(0) lets the window shrink back to what this text needs, unlike SetText, which keeps the
    // current height as the floor.
    Fit(0);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    // m_cursorSet keeps the override-cursor stack balanced, so a second ShowWait before HideWait
    // pushes nothing more and one restore undoes it.
    if (!m_cursorSet) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorSet = true;
    }
    show();
    raise();
    if (abortable)
        activateWindow();  // so that Esc reaches the window
    // The caller keeps the UI thread busy next: let the window appear and paint it now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TfrmWait::SetText(const QString& text)
{
    lbl1->setText(text);
    const QPoint centre = geometry().center();
    Fit(height());
    move(centre - rect().center());
}

void TfrmWait::Fit(int minHeight)
{
    // A message of more lines than the label holds makes the window taller rather than being cut.
    const int abortRow = btnAbort->isVisibleTo(this) ? std::max(kAbortRow, btnAbort->sizeHint().height() + 12) : 0;
    const int labelHeight = std::max(kLabelHeight, lbl1->heightForWidth(kLabelWidth));
    const int textRow = std::max(kHeight, labelHeight + (kHeight - kLabelHeight));
    const int windowHeight = std::max(minHeight, textRow + abortRow);
    // Example: a text measuring 70 px with no button gives labelHeight 70 and textRow max(77,
    // 70+28)=98, so the window is 98 px high and the label starts at (98-0-70)/2=14, the same
    // margin as the default 49 px label in 77 px.
    const int textTop = (windowHeight - abortRow - labelHeight) / 2;
    lbl1->setGeometry((kWidth - kLabelWidth) / 2, textTop, kLabelWidth, labelHeight);
    // "Прервать" as wide as a larger system font needs.
    const QSize button = btnAbort->sizeHint().expandedTo(QSize(110, 28));
    // The button is centred in the bottom strip of height abortRow, then raised by 4 px.
    btnAbort->setGeometry((kWidth - button.width()) / 2, windowHeight - abortRow + (abortRow - button.height()) / 2 - 4,
                          button.width(), button.height());
    setFixedSize(kWidth, windowHeight);
    pnl1->setGeometry(rect());
}

void TfrmWait::HideWait()
{
    hide();
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
}

void TfrmWait::keyPressEvent(QKeyEvent* event)
{
    // Esc counts only while the button is shown, that is, for abortable waits. Otherwise the key
    // goes to QWidget's default handling.
    if (event->key() == Qt::Key_Escape && btnAbort->isVisible()) {
        m_abort = true;
        return;
    }
    QWidget::keyPressEvent(event);
}

TfrmWait* WaitWindow()
{
    if (!g_instance) {
        // With none registered, the constructor stores this window in g_instance, and the flag
        // marks it for deletion at application exit.
        new TfrmWait;  // registers itself
        g_ownInstance = true;
        qAddPostRoutine(deleteOwnInstance);
    }
    return g_instance;
}

void ShowWait(const QString& text, bool abortable)
{
    WaitWindow()->ShowWait(text, abortable);
}

void HideWait()
{
    WaitWindow()->HideWait();
}

bool WaitAborted()
{
    return WaitWindow()->abortRequested();
}
