/*
 * Turns link command reports and run boundaries into status-bar text. Between Begin and End, a
 * successful report tells only its link events, and a failure is told at once and silences End.
 * Outside a run, each report's result text is told. End joins the message with the link's place
 * and the count of bridged breaks.
 */
#include "app/runstatus.h"

#include "link/resulttext.h"
#include "text/messageline.h"

void TRunStatus::Command(const KktCommandReport& report)
{
    // Counts reports with link events even outside a run; Begin zeroes the count.
    m_breaks += int(report.linkEvents.size() > 0);
    if (m_running) {
        // A bridged break is told as it happens; the run goes on.
        if (report.result == KKT_OK) {
            if (!report.linkEvents.isEmpty())
                Tell(report.linkEvents.join(QLatin1Char(' ')));
            return;
        }
        m_failureTold = true;
    }
    Tell(KktResultText(report));
}

void TRunStatus::Tell(const QString& text) const
{
    if (show)
        show(text);
}

void TRunStatus::Begin(const KktLinkArgs& link)
{
    m_link = link;
    m_running = true;
    m_failureTold = false;
    m_breaks = 0;
}

void TRunStatus::End(const QString& message, bool failed)
{
    m_running = false;
    if (failed && m_failureTold)
        return;
    QString line = RunStatusLine(message, m_link);
    if (m_breaks > 0)
        line += QStringLiteral(" Связь прерывалась и восстанавливалась: %1 раз(а).").arg(m_breaks);
    Tell(line);
}

QString RunStatusLine(const QString& message, const KktLinkArgs& link)
{
    QString line = StatusLine(message).trimmed();
    while (line.endsWith(QLatin1Char('.')) || line.endsWith(QLatin1Char('!')) || line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return QStringLiteral("%1 (%2).").arg(line, LinkPlaceText(link));
}
