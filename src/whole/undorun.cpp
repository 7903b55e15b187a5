#include "whole/undorun.h"

#include "history/historyrow.h"
#include "tables/runbook.h"
#include "whole/unsent.h"

TWholeResult WriteUndo(KktLink& link, const KktLinkArgs& args, const TUndoPlan& plan, const TWholeHooks& hooks)
{
    QList<TUnsentPart> parts;
    for (const auto& [part, rows] : plan.parts)
        parts.append({part, rows});
    return WriteUnsent(link, args, plan.values, parts, hooks);
}

QString UndoRefusal(const TUndoPlan& plan, const QString& registerSerial, const QString& toSerial)
{
    if (registerSerial.isEmpty())
        return QStringLiteral("ККТ не сообщила заводской номер: вернуть прогон %1 некуда").arg(plan.run.id);
    const QString wanted = toSerial.isEmpty() ? plan.run.serial : toSerial;
    if (registerSerial == wanted)
        return {};
    if (toSerial.isEmpty())
        return QStringLiteral("прогон %1 был с ККТ зав. № %2, а на порту ККТ зав. № %3; "
                              "чтобы вернуть его в другую ККТ, назовите её: --to-serial %3")
            .arg(plan.run.id)
            .arg(plan.run.serial.isEmpty() ? QStringLiteral("?") : plan.run.serial, registerSerial);
    return QStringLiteral("на порту ККТ зав. № %1, а не %2").arg(registerSerial, toSerial);
}

QStringList UndoLines(const TUndoPlan& plan)
{
    QStringList lines;
    for (const auto& [part, rows] : plan.parts)
        for (int row : rows)
            lines << QStringLiteral("%1  %2: → %3")
                         .arg(HistoryPartName(part))
                         .arg(row)
                         .arg(RowValueShown(TRunBook::RowCells(plan.values.Grid(part), row)));
    for (const QString& why : plan.unknown)
        lines << QStringLiteral("не возвращается: ") + why;
    return lines;
}
