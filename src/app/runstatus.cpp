#include "app/runstatus.h"

#include "link/resulttext.h"
#include "text/messageline.h"

void TRunStatus::Command(const KktCommandReport& report)
{
    if (m_running) {
        if (report.result == KKT_OK)
            return;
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
}

void TRunStatus::End(const QString& message, bool failed)
{
    m_running = false;
    if (failed && m_failureTold)
        return;
    Tell(RunStatusLine(message, m_link));
}

QString RunStatusLine(const QString& message, const KktLinkArgs& link)
{
    QString line = StatusLine(message).trimmed();
    while (line.endsWith(QLatin1Char('.')) || line.endsWith(QLatin1Char('!')) || line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return QStringLiteral("%1 (%2, %3 бод).").arg(line, link.port).arg(link.speed);
}
