/*
 * Groups the ports whose search did not find a register by their verdict text, one line per text,
 * in the order the texts first appear.
 */
#include "whole/fleetsearch.h"

QStringList SearchMisses(const QList<KktPortReport>& reports)
{
    QStringList reasons;
    QList<QStringList> ports;
    for (const KktPortReport& r : reports) {
        if (r.verdict == KktPortVerdict::Found)
            continue;
        const QString why = PortVerdictText(r);
        // reasons and ports stay parallel: a new reason appends an empty port list at the same
        // index.
        qsizetype at = reasons.indexOf(why);
        if (at < 0) {
            at = reasons.size();
            reasons << why;
            ports << QStringList();
        }
        ports[at] << r.port;
    }
    QStringList lines;
    for (qsizetype i = 0; i < reasons.size(); ++i)
        lines << QStringLiteral("%1: %2").arg(ports[i].join(QStringLiteral(", ")), reasons[i]);
    return lines;
}
