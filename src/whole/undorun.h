#pragma once
#include "history/historyquery.h"
#include "whole/wholerun.h"

#include <QString>

// Taking back a run of the history: the before-values of its confirmed rows written back, part after
// part, as "Записать изменённые" writes rows (its progress, stop and messages).
TWholeResult WriteUndo(KktLink& link, const KktLinkArgs& args, const TUndoPlan& plan, const TWholeHooks& hooks);

// Why the register that gave `registerSerial` may not take the plan, or empty: it must be the run's
// register, or the one `toSerial` names (a clone of it). A register that gave no number is refused.
QString UndoRefusal(const TUndoPlan& plan, const QString& registerSerial, const QString& toSerial);

// The rows the plan writes back, one line each ("Товары  17: now → back"), and the rows it cannot.
QStringList UndoLines(const TUndoPlan& plan);
