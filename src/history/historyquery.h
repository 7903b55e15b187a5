#pragma once
#include "history/historydb.h"
#include "tables/kktregister.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// A run as the history lists it.
struct THistoryRunEntry {
    qint64 id = 0;
    QDateTime started;  // UTC
    QString port;
    QString serial;
    QString kind;
    QString origin;
    QString result;     // empty: the run was cut off, or still goes on (`running`)
    int rows = 0;
    int confirmed = 0;
    bool running = false;     // no result yet and its program still runs
    bool incomplete = false;  // its recording failed part-way: rows may be missing
};

struct THistoryFilter {
    QString serial;
    QString port;
    QDateTime since;   // invalid: from the first run
    int limit = 0;     // the newest so many; 0: all
};

// Newest first. False with `error` in words.
bool ListRuns(const THistoryDb& db, const THistoryFilter& filter, QList<THistoryRunEntry>& runs, QString& error);
std::optional<THistoryRunEntry> FindRun(const THistoryDb& db, qint64 id);
// The newest run on the port; 0 when there is none.
qint64 LastRunOnPort(const THistoryDb& db, const QString& port);
// The newest run of the register that started at or before `time`; 0 when there is none.
qint64 LastRunAsOf(const THistoryDb& db, const QString& serial, const QDateTime& time);

// The rows of `part` whose value the history does not know for the register `serial` (ascending):
// a clear would empty them without anything to take back.
bool UnknownRows(const THistoryDb& db, const QString& serial, TableId part, QList<int>& rows, QString& error);

// One row a run sent or read.
struct THistoryRowChange {
    TableId part = TableId::Operators;
    int row = 0;
    std::optional<QStringList> before;  // null: the history did not know it
    QStringList after;
    bool confirmed = false;
    bool read = false;  // a read brought it; nothing was sent
    bool sent = true;   // false: planned by a run cut off before it
};

bool RunRows(const THistoryDb& db, qint64 run, QList<THistoryRowChange>& rows, QString& error);

// The run's result on one line; "идёт" for a run still going, "прервано" for one cut off, and
// "история неполная" added where its recording failed part-way.
QString RunResultText(const THistoryRunEntry& run);

// A run in one line: "12  2026-12-13 10:15:02  /dev/ttyS0  зав. № 123  запись (командная строка)
// строк: 20 (подтверждено 20)  выполнено". Times are local.
QString RunLine(const THistoryRunEntry& run);
// A row of a run: "Товары  17: 10 | Хлеб | ... → 12 | Хлеб | ...", unconfirmed ones marked.
QString RowChangeLine(const THistoryRowChange& change);

// A part the history knows only some rows of, and the rows it does not know (ascending).
struct TPartlyKnown {
    TableId part = TableId::Operators;
    QList<int> missing;
};

// What the register held after run `upTo` as far as the history knows: each row's last confirmed
// value. Parts whose every row is known are in `parts`; the others, with what is known of them in
// `reg`, in `partial`: a workbook with their unknown rows empty would overwrite the register's own.
bool RegisterUpTo(const THistoryDb& db, const QString& serial, qint64 upTo, TKktRegister& reg,
                  TRegisterParts& parts, QList<TPartlyKnown>& partial, QString& error);

// Rows as ranges: "1-5, 9, 12-20".
QString RowRangesText(const QList<int>& rows);

// The rows that taking back a run writes: the before-values of its confirmed rows, in `values`, and
// what the run left in each of them, in `written`.
struct TUndoPlan {
    THistoryRunEntry run;
    TKktRegister values;
    TKktRegister written;
    QList<QPair<TableId, QList<int>>> parts;  // in the order of the parts, rows ascending
    QStringList unknown;  // rows that cannot be taken back, in words, with why
    int Rows() const;
};

// False with `error` when the run cannot be taken back at all (no such run, a registration, a run
// still going, a run that wrote nothing).
bool PlanUndo(const THistoryDb& db, qint64 run, TUndoPlan& plan, QString& error);

// What the history last knew the register `serial` held of each row of the plan, in `now`; rows it
// does not know are left out of `known`.
bool KnownNow(const THistoryDb& db, const QString& serial, const TUndoPlan& plan, TKktRegister& now,
              std::array<QSet<int>, kPartCount>& known, QString& error);
