#pragma once
#include "history/historydb.h"
#include "link/kktlink.h"
#include "tables/runjournal.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

// What a run was, as the history lists it.
struct THistoryRunInfo {
    QString port;
    QString serial;  // empty when the register did not give it
    QString kind;    // what was run, in words: "запись", "запись изменённых", "восстановление", ...
    QString origin;  // kHistoryFromWindow or kHistoryFromCli
};

inline const QString kHistoryFromWindow = QStringLiteral("окно");
inline const QString kHistoryFromCli = QStringLiteral("командная строка");

// Where runs are recorded and from what: what several registers' threads each start their runs with.
struct THistoryPlace {
    QString file;  // empty: no history kept
    QString origin;
};

// The default history, as the windows record their runs in it.
THistoryPlace WindowHistoryPlace();

// One run recorded as it goes, through a connection of its own (one per thread). The history never
// stands in the way of the register's work: a file that cannot be opened or written is told once
// through `problem` ("история не записана: ..."), and the run goes on unrecorded.
class THistoryRun : public TRunJournal {
public:
    using Problem = std::function<void(const QString& text)>;

    THistoryRun(const QString& fileName, const THistoryRunInfo& info, Problem problem);
    ~THistoryRun() override;

    // The run's number in the history; 0 when it is not recorded.
    qint64 Id() const { return m_run; }
    // The register's serial number as far as the run knows it (after Identify()); empty when unknown.
    const QString& Serial() const { return m_info.serial; }
    // Where Identify() asks for the serial number when the run was started without one.
    void AskThrough(KktLink& link, const KktLinkArgs& args);

    KktResult Identify() override;
    void Identified(const QString& serial) override;
    void Planned(TableId part, const QList<QPair<int, QStringList>>& rows) override;
    void Sending(TableId part, int row, const QStringList& cells) override;
    void Confirmed(TableId part, int row) override;
    void NotSent(TableId part, int row) override;
    void Read(TableId part, int row, const QStringList& cells) override;
    void Clearing(TableId part, const QStringList& empty) override;
    void Cleared() override;
    bool UnknownRows(TableId part, QList<int>& rows) override;
    void Finish(const QString& result) override;

private:
    struct Statements;
    // The run's register from now on; its row in `runs` says so at once.
    void Name(const QString& serial);
    // The last value of the row known for this register, or null.
    bool Known(TableId part, int row, QString& value);
    // Runs `work` in one transaction; false (and the history stopped) when it failed.
    template <typename Work>
    bool Transaction(Work work);
    // Transaction() whose commit is on the disk, not only in the file, when it returns.
    template <typename Work>
    bool DurableTransaction(Work work);
    // A row of this run; `before` null when it is not known. Part of the caller's transaction.
    bool InsertRow(TableId part, int row, const QString* before, const QString& after, bool confirmed, bool sent);
    // What the register now holds of the row (nothing is kept without a serial number).
    bool SetKnown(TableId part, int row, const QString& value);
    // The row's value is no longer known (a write not confirmed yet).
    bool Forget(TableId part, int row);
    // Writes the confirmation held back by Confirmed(); part of the caller's transaction.
    bool WritePendingConfirmation();
    // Rows planned and never sent are no part of the run: the history knows of them what it knew.
    bool DropUnsent();
    void Fail(const QString& why);

    static qint64 PlanKey(TableId part, int row) { return qint64(part) << 32 | quint32(row); }

    THistoryRunInfo m_info;
    Problem m_problem;
    KktLink* m_link = nullptr;  // asked for the serial number once, before the run's first request
    KktLinkArgs m_args;
    KktResult m_identity = KKT_OK;
    bool m_told = false;
    THistoryDb m_db;
    std::unique_ptr<Statements> m_st;
    qint64 m_run = 0;
    QHash<qint64, qint64> m_planned;  // each planned row's record, by PlanKey()
    qint64 m_sentRow = 0;  // the row told as sending: its record, part, number and value
    TableId m_sentPart = TableId::Operators;
    int m_sentNumber = 0;
    QString m_sentValue;
    // A confirmation is written with the next row's record, in one transaction: one commit an entry.
    // Until then the row reads as unconfirmed, which is what a run cut off there should say.
    bool m_confirmPending = false;
    TableId m_clearing = TableId::Operators;
    QString m_clearedValue;  // empty unless a clearing waits for its confirmation
};

// Starts recording a run with the register on `args`. Unless `serial` is given, the register is asked
// for it once, just before the run's first request (a run that never sends asks nothing). Null when
// `fileName` is empty: no history is kept, nothing is asked.
std::unique_ptr<THistoryRun> StartHistoryRun(const QString& fileName, KktLink& link, const KktLinkArgs& args,
                                             const QString& kind, const QString& origin,
                                             THistoryRun::Problem problem, const QString& serial = {});

// The register's serial number from its registration data; empty when it did not answer (`result`,
// when given, says how the request ended).
QString AskSerial(KktLink& link, const KktLinkArgs& args, KktResult* result = nullptr);
