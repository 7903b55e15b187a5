/*
 * Builds the extra lines for a stopped run's message: the port and the link's last break reason,
 * then advice that differs for writes and reads.
 */
#include "tables/linkbreak.h"

QString LinkBreakLines(const KktLink& link, const KktLinkArgs& args, bool writing)
{
    // With no recorded break there is nothing to add.
    if (link.lastBreak().isEmpty())
        return {};
    const QString what = QStringLiteral("\r\nСвязь с %1 прервана: %2.").arg(args.port, link.lastBreak());
    return what + (writing ? QStringLiteral("\r\nЗаписанное осталось в ККТ: повторите запись (\"Записать изменённые\" "
                                            "отправит только то, что не дошло).")
                           : QStringLiteral("\r\nПовторите чтение: прочитанные записи остались в таблице."));
}
