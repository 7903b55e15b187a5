/*
 * Runs whole-register reads and writes, and writes of pending rows, from the main window, one at a
 * time. Start and Finish bracket every run: Start refuses while this object or the tables frame is
 * running and locks the window through onBusy, and Finish unlocks it and reports the end. Between
 * them each run shows the wait window, opens a session journal entry, passes the hooks built by
 * Hooks to the whole-register call, and closes the entry with the result message. m_loaded
 * collects parts filled from a file, so Held can count them as present.
 */
#include "whole/ui/wholerunactions.h"

#include "tables/sessionrun.h"

#include "app/session.h"
#include "app/ui/messages.h"
#include "app/ui/uwait.h"
#include "module/ui/gsmsettingframe.h"
#include "tables/ui/setvaroframe.h"
#include "whole/heldparts.h"
#include "whole/wholerun.h"

#include <QCoreApplication>

namespace {

// Information and Warning map to themselves; every other severity is shown as an error.
MsgKind MessageKind(RunSeverity severity)
{
    return severity == RunSeverity::Information ? MsgKind::Information
           : severity == RunSeverity::Warning   ? MsgKind::Warning
                                                : MsgKind::Error;
}

}  // namespace

// Parented to the window, so it is destroyed with it; the referenced register and frames must
// outlive it.
TWholeRunActions::TWholeRunActions(QWidget* window, KktSession& session, TKktRegister& reg, TFrameSetVaro& tables,
                                   TFrameGsmSetting& gsm)
    : QObject(window), m_window(window), m_session(session), m_reg(reg), m_tables(tables), m_gsm(gsm)
{
}

void TWholeRunActions::ReadAllClick()
{
    Run(true);
}

void TWholeRunActions::WriteAllClick()
{
    // A click during a run is ignored.
    if (m_running || m_tables.Running())
        return;
    // Grids the window never got are empty, not the register's: they go only when the user says so.
    TRegisterParts parts = TRegisterParts::All();
    const TRegisterParts held = Held();
    if (const TRegisterParts missing = OtherParts(held); !missing.Empty()) {
        const MsgAnswer answer = AskYesNoCancel(m_window, UnheldPartsQuestion(missing));
        // Cancel stops. No writes only the held parts, and with none held there is nothing to
        // write, so it stops as well. Yes keeps all parts, sending the empty grids too.
        if (answer == MsgAnswer::Cancel || (answer == MsgAnswer::No && held.Empty()))
            return;
        if (answer == MsgAnswer::No)
            parts = held;
    }
    Run(false, parts);
}

void TWholeRunActions::TookParts(const TRegisterParts& parts)
{
    // Adds to the parts already noted; nothing here removes a part from m_loaded.
    for (int i = 0; i < kPartCount; ++i)
        if (parts.Has(TableId(i)))
            m_loaded.Add(TableId(i));
}

TRegisterParts TWholeRunActions::Held() const
{
    return HeldParts(m_reg, m_loaded);
}

void TWholeRunActions::Run(bool reading, const TRegisterParts& parts)
{
    if (!Start())
        return;
    // Sized once for the three lines that the progress then replaces.
    ShowWait(WholeProgressText(reading, {}), true);
    TWholeHooks hooks = Hooks(reading, [reading](const TWholeProgress& p) { return WholeProgressText(reading, p); });
    RegistrationData registration;
    m_session.Status.Begin(m_session.LinkArgs());
    const std::unique_ptr<TRunJournal> journal =
        StartSessionRun(m_session, reading ? history_kind::Read : history_kind::Write);
    hooks.journal = journal.get();
    const TWholeResult result = reading
                                    ? ReadAll(m_session.Link, m_session.LinkArgs(), m_reg, &registration, hooks)
                                    : WriteAll(m_session.Link, m_session.LinkArgs(), m_reg, hooks, parts);
    FinishSessionRun(journal, result.message);
    HideWait();
    // Every table grid is refreshed even when the read stopped, since earlier parts may already
    // hold new rows.
    if (reading) {
        for (int i = 0; i < kTableCount; ++i)
            m_tables.RefreshGrid(TableId(i));
        // The registration data is replaced unless the run stopped in the registration part
        // itself.
        if (result.ok() || result.part != kRegistrationPartCaption)
            m_registration = registration;
    }
    Finish(result, WholeDoneMessage(reading, result.entries));
}

bool TWholeRunActions::Start()
{
    if (m_running || m_tables.Running())
        return false;
    m_running = true;
    if (onBusy)
        onBusy(false);
    return true;
}

// Only a run that stopped short shows a box; an aborted run shows one too but is not marked as an
// error in the status bar.
void TWholeRunActions::Finish(const TWholeResult& result, const QString& doneText)
{
    if (onBusy)
        onBusy(true);
    m_running = false;
    m_session.Status.End(result.ok() ? doneText : result.message, !result.ok() && !result.aborted);
    if (!result.ok())
        ShowMessage(m_window, MessageKind(result.severity), result.message);
}

TWholeHooks TWholeRunActions::Hooks(bool reading, const std::function<QString(const TWholeProgress&)>& text)
{
    TWholeHooks hooks;
    // processEvents keeps the wait window painted and its "Прервать" clickable while the link call
    // blocks.
    hooks.progress = [text](const TWholeProgress& p) {
        WaitWindow()->SetText(text(p));
        QCoreApplication::processEvents();
    };
    hooks.aborted = [] { return WaitAborted(); };
    // The module part runs with the GSM frame's hooks and every table with the tables frame's, so
    // rows repaint as they arrive.
    hooks.partHooks = [this, reading](TableId id) {
        return id == TableId::Module ? m_gsm.RunHooks() : m_tables.RunHooks(id, reading);
    };
    return hooks;
}

QList<TUnsentPart> TWholeRunActions::Unsent() const
{
    return UnsentParts(m_reg);
}

// Returns false both when another run is going and when the write failed.
bool TWholeRunActions::WriteUnsentRows(const QList<TUnsentPart>& parts)
{
    if (!Start())
        return false;
    ShowWait(kWriteWaitText, true);
    TWholeHooks hooks =
        Hooks(false, [](const TWholeProgress& p) { return kWriteWaitText + QStringLiteral("\n") + p.part; });
    m_session.Status.Begin(m_session.LinkArgs());
    const std::unique_ptr<TRunJournal> journal = StartSessionRun(m_session, history_kind::WriteChanged);
    hooks.journal = journal.get();
    const TWholeResult result = WriteUnsent(m_session.Link, m_session.LinkArgs(), m_reg, parts, hooks);
    FinishSessionRun(journal, result.message);
    HideWait();
    Finish(result, UnsentDoneMessage(result.entries));
    return result.ok();
}
