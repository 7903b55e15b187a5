#pragma once
#include "link/kktlink.h"
#include "tables/tabledefs.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Where a run tells what it does to each row of the register, so the rows can be looked at and
// taken back later. A write tells a row before its request goes out and confirms it after the
// register's answer, so a run cut off between the two leaves the row marked as possibly changed.
class TRunJournal {
public:
    virtual ~TRunJournal() = default;

    // Before the run's first request: the journal may ask the register who it is, once a run. A
    // result other than KKT_OK (no answer, the line failed, the register stayed busy) ends the run
    // there, as its own first request failing so would have: such a register is asked nothing more.
    virtual KktResult Identify() = 0;
    // The run asked for the registration data itself and learnt the serial number: nothing more is asked.
    virtual void Identified(const QString& serial) = 0;

    // Before the first request of a part's write: every row it is about to send (number, cells),
    // kept so that a run cut off at any point, even by the power, still names them.
    virtual void Planned(TableId part, const QList<QPair<int, QStringList>>& rows) = 0;
    // A row's cells (the grid's columns after the fixed one) are about to be sent.
    virtual void Sending(TableId part, int row, const QStringList& cells) = 0;
    // The register took the row last told as sending; any other row is not confirmed by it.
    virtual void Confirmed(TableId part, int row) = 0;
    // The row last told as sending was refused by a check before its request: it never went out.
    virtual void NotSent(TableId part, int row) = 0;
    // A read brought these cells for the row.
    virtual void Read(TableId part, int row, const QStringList& cells) = 0;
    // One request is about to empty the whole part: every row known to hold something else becomes
    // `empty`. Cleared() confirms it.
    virtual void Clearing(TableId part, const QStringList& empty) = 0;
    virtual void Cleared() = 0;
    // After Identify(): the rows of `part` whose value the record does not know for this register
    // (all of them when the register is unnamed), ascending; false when the record cannot tell.
    virtual bool UnknownRows(TableId part, QList<int>& rows) = 0;
    // The run's end, in the words its caller shows.
    virtual void Finish(const QString& result) = 0;
};

// What was run, as the history names it.
namespace history_kind {
inline const QString Read = QStringLiteral("чтение");
inline const QString Write = QStringLiteral("запись");
inline const QString WriteChanged = QStringLiteral("запись изменённых");
inline const QString Restore = QStringLiteral("восстановление");
inline const QString ClearGoods = QStringLiteral("очистка базы товаров");
inline const QString Registration = QStringLiteral("регистрация");
inline const QString Reregistration = QStringLiteral("перерегистрация");
inline QString Undo(qint64 run) { return QStringLiteral("отмена прогона %1").arg(run); }
}  // namespace history_kind
