#pragma once
#include "history/historyquery.h"
#include "whole/unsent.h"
#include "whole/wholerun.h"

#include <QString>

// Where each row of an undo plan stands before anything is written back.
struct TUndoCheck {
    TKktRegister now;              // what each row holds now (as read, or as the history last knew)
    QList<TUnsentPart> untouched;  // still hold what the run wrote: these go back
    QList<TUnsentPart> changed;    // hold something else, or nobody knows: left alone unless forced
    std::array<QSet<int>, kPartCount> seen;  // the rows of `now` that are known
    bool fromHistory = false;      // compared with the history alone, not with the register
    static int Rows(const QList<TUnsentPart>& parts);
};

// Reads every row of the plan from the register (recorded through `hooks.journal` as read rows) and
// sorts them: a row changed since the run, by a later run or by anything else, is not overwritten
// without the user's word.
TWholeResult CheckUndo(KktLink& link, const KktLinkArgs& args, const TUndoPlan& plan, TUndoCheck& check,
                       const TWholeHooks& hooks);

// The same without a request: against what the history last knew of the register `serial`. It sees
// later runs of this program, not changes made by the cash software or another program.
bool CheckUndoInHistory(const THistoryDb& db, const QString& serial, const TUndoPlan& plan, TUndoCheck& check,
                        QString& error);

// Writes back the before-values of the rows of `parts`, part after part, as "Записать изменённые"
// writes rows (its progress, stop and messages).
TWholeResult WriteUndo(KktLink& link, const KktLinkArgs& args, const TUndoPlan& plan, const QList<TUnsentPart>& parts,
                       const TWholeHooks& hooks);

// Both lists of rows in one, in the order of the parts, rows ascending: what a forced undo writes.
QList<TUnsentPart> AllUndoRows(const TUndoCheck& check);

// Why the register that gave `registerSerial` may not take the plan, or empty: it must be the run's
// register, or the one `toSerial` names (a clone of it). A register that gave no number is refused.
QString UndoRefusal(const TUndoPlan& plan, const QString& registerSerial, const QString& toSerial);

// Every row of the plan, one line each: "Товары  17: now → back" for a row that goes back, and for a
// row changed since all three values (before the run, what it wrote, what is there now); then the
// rows it cannot take back.
QStringList UndoLines(const TUndoPlan& plan, const TUndoCheck& check);
// The rows changed since, alone, in the same words.
QStringList ChangedSinceLines(const TUndoPlan& plan, const TUndoCheck& check);
