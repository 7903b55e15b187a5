#include "history/historyrun.h"

#include "history/historyfile.h"
#include "history/historyquery.h"
#include "history/historyrow.h"
#include "link/registrationdata.h"
#include "tables/encoding.h"
#include "tables/runbook.h"

#include <QCoreApplication>
#include <QDateTime>

struct THistoryRun::Statements {
    explicit Statements(const THistoryDb& db)
        : known(db, "SELECT value FROM known WHERE serial=?1 AND part=?2 AND row=?3"),
          insert(db, "INSERT INTO rows(run, part, row, before, after, confirmed, read, sent)"
                     " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7)"),
          confirm(db, "UPDATE rows SET confirmed=1 WHERE rowid=?1"), sent(db, "UPDATE rows SET sent=?2 WHERE rowid=?1"),
          setKnown(db, "INSERT OR REPLACE INTO known(serial, part, row, value) VALUES(?1, ?2, ?3, ?4)"),
          forget(db, "DELETE FROM known WHERE serial=?1 AND part=?2 AND row=?3"),
          finish(db, "UPDATE runs SET result=?2 WHERE id=?1"), begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT"),
          rollback(db, "ROLLBACK")
    {
    }
    bool ok() const
    {
        return known.ok() && insert.ok() && confirm.ok() && sent.ok() && setKnown.ok() && forget.ok() && finish.ok() &&
               begin.ok() && commit.ok() && rollback.ok();
    }
    TStatement known, insert, confirm, sent, setKnown, forget, finish, begin, commit, rollback;
};

THistoryRun::THistoryRun(const QString& fileName, const THistoryRunInfo& info, Problem problem)
    : m_info(info), m_problem(std::move(problem))
{
    QString error;
    if (!m_db.Open(fileName, error)) {
        Fail(error);
        return;
    }
    m_st = std::make_unique<Statements>(m_db);
    TStatement start(m_db, "INSERT INTO runs(started, port, serial, kind, origin, pid) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    if (!m_st->ok() || !start.ok()) {
        Fail(m_db.LastError());
        return;
    }
    start.Bind(1, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)).Bind(2, info.port);
    start.Bind(3, info.serial).Bind(4, info.kind).Bind(5, info.origin).Bind(6, QCoreApplication::applicationPid());
    if (!start.Run()) {
        Fail(m_db.LastError());
        return;
    }
    m_run = m_db.LastInsertId();
}

THistoryRun::~THistoryRun()
{
    if (m_st && m_confirmPending)
        Transaction([this] { return WritePendingConfirmation(); });
}

void THistoryRun::AskThrough(KktLink& link, const KktLinkArgs& args)
{
    if (m_info.serial.isEmpty()) {
        m_link = &link;
        m_args = args;
    }
}

KktResult THistoryRun::Identify()
{
    // Asked once: a run of several parts asks before the first, and a history that cannot be
    // written asks nothing at all.
    if (!m_link || !m_st)
        return m_identity;
    KktLink& link = *m_link;
    m_link = nullptr;
    KktResult r = KKT_OK;
    const QString serial = AskSerial(link, m_args, &r);
    // The line failed or the register stayed busy: the run ends here with that, as its own request
    // would have. Any other refusal is the register answering: the run goes on, its register unnamed.
    if (r == KKT_PORT_FAILED || r == KKT_NO_ANSWER || r == KKT_BAD_CHECKSUM || KktLink::IsRepeatStatus(r)) {
        m_identity = r;
        return r;
    }
    Name(serial);
    return KKT_OK;
}

void THistoryRun::Identified(const QString& serial)
{
    m_link = nullptr;
    if (m_st && m_info.serial.isEmpty())
        Name(serial);
}

void THistoryRun::Name(const QString& serial)
{
    if (serial.isEmpty())
        return;
    m_info.serial = serial;
    TStatement named(m_db, "UPDATE runs SET serial=?2 WHERE id=?1");
    if (!named.ok() || !named.Bind(1, m_run).Bind(2, serial).Run())
        Fail(m_db.LastError());
}

void THistoryRun::Fail(const QString& why)
{
    m_st.reset();
    // A run recorded so far whose rows stop here says so, if the file takes that much.
    if (m_run > 0) {
        TStatement mark(m_db, "UPDATE runs SET incomplete=1 WHERE id=?1");
        if (mark.ok())
            mark.Bind(1, m_run).Run();
    }
    m_run = 0;
    if (!m_told && m_problem)
        m_problem(QStringLiteral("история не записана: ") + why);
    m_told = true;
}

template <typename Work>
bool THistoryRun::Transaction(Work work)
{
    // A file still busy after the wait is tried once more before the record gives up.
    QString why;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_st->begin.Run()) {
            why = m_db.LastError();
            continue;
        }
        if (work() && m_st->commit.Run()) {
            m_confirmPending = false;  // every transaction writes the held-back confirmation first
            return true;
        }
        why = m_db.LastError();
        m_st->rollback.Run();
    }
    Fail(why);
    return false;
}

template <typename Work>
bool THistoryRun::DurableTransaction(Work work)
{
    // In WAL mode NORMAL syncs only at checkpoints: a power cut may take back the last commits.
    // FULL syncs the log at this commit; the other entries keep NORMAL's pace.
    QString ignored;
    m_db.Exec("PRAGMA synchronous=FULL", ignored);
    const bool done = Transaction(std::move(work));
    if (m_st)
        m_db.Exec("PRAGMA synchronous=NORMAL", ignored);
    return done;
}

bool THistoryRun::Known(TableId part, int row, QString& value)
{
    if (m_info.serial.isEmpty())
        return false;
    TStatement& q = m_st->known;
    q.Bind(1, m_info.serial).Bind(2, qint64(part)).Bind(3, qint64(row));
    const bool found = q.Step();
    if (found)
        value = q.Text(0);
    q.Reset();
    return found;
}

bool THistoryRun::InsertRow(TableId part, int row, const QString* before, const QString& after, bool confirmed,
                            bool sent)
{
    TStatement& ins = m_st->insert;
    ins.Bind(1, m_run).Bind(2, qint64(part)).Bind(3, qint64(row)).Bind(5, after).Bind(6, qint64(confirmed));
    ins.Bind(7, qint64(sent));
    before ? ins.Bind(4, *before) : ins.BindNull(4);
    return ins.Run();
}

bool THistoryRun::SetKnown(TableId part, int row, const QString& value)
{
    return m_info.serial.isEmpty() ||
           m_st->setKnown.Bind(1, m_info.serial).Bind(2, qint64(part)).Bind(3, qint64(row)).Bind(4, value).Run();
}

bool THistoryRun::Forget(TableId part, int row)
{
    return m_info.serial.isEmpty() || m_st->forget.Bind(1, m_info.serial).Bind(2, qint64(part)).Bind(3, qint64(row)).Run();
}

bool THistoryRun::WritePendingConfirmation()
{
    // Cleared by Transaction() once committed: a transaction tried again writes it again.
    return !m_confirmPending ||
           (m_st->confirm.Bind(1, m_sentRow).Run() && SetKnown(m_sentPart, m_sentNumber, m_sentValue));
}

void THistoryRun::Planned(TableId part, const QList<QPair<int, QStringList>>& rows)
{
    if (!m_st || rows.isEmpty())
        return;
    // Every row with what the history knew of it, on the disk before the first request. Until the
    // register confirms a row it may hold either value, so the history no longer knows it.
    QHash<qint64, qint64> planned;
    const bool recorded = DurableTransaction([&] {
        planned.clear();
        if (!WritePendingConfirmation())
            return false;
        for (const auto& [row, cells] : rows) {
            QString before;
            const bool known = Known(part, row, before);
            if (!InsertRow(part, row, known ? &before : nullptr, RowValueText(cells), false, false) || !Forget(part, row))
                return false;
            planned.insert(PlanKey(part, row), m_db.LastInsertId());
        }
        return true;
    });
    if (recorded)
        m_planned.insert(planned);
}

void THistoryRun::Sending(TableId part, int row, const QStringList& cells)
{
    if (m_st && !m_planned.contains(PlanKey(part, row)))
        Planned(part, {{row, cells}});
    const auto planned = m_planned.constFind(PlanKey(part, row));
    if (!m_st || planned == m_planned.cend())
        return;
    // Marked before the request goes out: a run cut off here still shows the row as sent.
    const qint64 record = *planned;
    if (!Transaction([&] { return WritePendingConfirmation() && m_st->sent.Bind(1, record).Bind(2, qint64(1)).Run(); }))
        return;
    m_sentRow = record;
    m_sentPart = part;
    m_sentNumber = row;
    m_sentValue = RowValueText(cells);
}

void THistoryRun::Confirmed(TableId part, int row)
{
    if (!m_st || m_sentRow == 0 || part != m_sentPart || row != m_sentNumber)
        return;
    m_confirmPending = true;
}

void THistoryRun::NotSent(TableId part, int row)
{
    if (!m_st || m_sentRow == 0 || part != m_sentPart || row != m_sentNumber)
        return;
    // Nothing went out: the row is unsent again, and goes with the other unsent ones at the end.
    const qint64 record = m_sentRow;
    Transaction([&] { return m_st->sent.Bind(1, record).Bind(2, qint64(0)).Run(); });
    m_sentRow = 0;
}

void THistoryRun::Read(TableId part, int row, const QStringList& cells)
{
    if (!m_st)
        return;
    const QString value = RowValueText(cells);
    QString before;
    const bool known = Known(part, row, before);
    // A read adds only what the history did not know: a daily read of an unchanged base adds no rows.
    if (known && before == value)
        return;
    Transaction([&] {
        return WritePendingConfirmation() && InsertRow(part, row, known ? &before : nullptr, value, true, true) &&
               SetKnown(part, row, value);
    });
}

void THistoryRun::Clearing(TableId part, const QStringList& empty)
{
    if (!m_st)
        return;
    if (m_confirmPending && !Transaction([this] { return WritePendingConfirmation(); }))
        return;
    m_clearing = part;
    m_clearedValue = RowValueText(empty);
    // Every row not known to be empty already: with what it held, or unknown where the history never
    // saw it, so that an undo names what it cannot give back. Until the register confirms the clear,
    // none of the part is known.
    TStatement rows(m_db,
                    "WITH RECURSIVE n(row) AS (SELECT 1 UNION ALL SELECT row + 1 FROM n WHERE row < ?5)"
                    " INSERT INTO rows(run, part, row, before, after, confirmed)"
                    " SELECT ?1, ?4, n.row, k.value, ?2, 0 FROM n"
                    " LEFT JOIN known k ON k.serial=?3 AND k.serial<>'' AND k.part=?4 AND k.row=n.row"
                    " WHERE k.value IS NULL OR (k.value<>?2 AND k.value<>?6) ORDER BY n.row");
    TStatement forget(m_db, "DELETE FROM known WHERE serial=?1 AND part=?2");
    // An empty goods item as a read brings it (numbers as zeros) is empty too: nothing to take back.
    QString readEmpty = m_clearedValue;
    if (part == TableId::Goods) {
        TGridData grid = InitGrid(part);
        ApplyGoodsItem(grid, 1, {QString(), QStringLiteral("0"), QString(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
        readEmpty = RowValueText(TRunBook::RowCells(grid, 1));
    }
    DurableTransaction([&] {
        return rows.ok() && forget.ok() &&
               rows.Bind(1, m_run).Bind(2, m_clearedValue).Bind(3, m_info.serial).Bind(4, qint64(part))
                   .Bind(5, qint64(TableDef(part).size)).Bind(6, readEmpty).Run() &&
               forget.Bind(1, m_info.serial).Bind(2, qint64(part)).Run();
    });
}

void THistoryRun::Cleared()
{
    if (!m_st || m_clearedValue.isEmpty())
        return;
    // Confirmed: the history now knows every row of the part, all of them empty.
    TStatement confirm(m_db, "UPDATE rows SET confirmed=1 WHERE run=?1 AND part=?2");
    TStatement known(m_db,
                     "WITH RECURSIVE n(row) AS (SELECT 1 UNION ALL SELECT row + 1 FROM n WHERE row < ?4)"
                     " INSERT OR REPLACE INTO known(serial, part, row, value) SELECT ?1, ?2, n.row, ?3 FROM n"
                     " WHERE ?1 <> ''");
    Transaction([&] {
        return confirm.ok() && known.ok() && confirm.Bind(1, m_run).Bind(2, qint64(m_clearing)).Run() &&
               known.Bind(1, m_info.serial).Bind(2, qint64(m_clearing)).Bind(3, m_clearedValue)
                   .Bind(4, qint64(TableDef(m_clearing).size)).Run();
    });
    m_clearedValue.clear();
}

bool THistoryRun::UnknownRows(TableId part, QList<int>& rows)
{
    QString error;
    return m_st && ::UnknownRows(m_db, m_info.serial, part, rows, error);
}

bool THistoryRun::DropUnsent()
{
    if (m_planned.isEmpty())
        return true;
    TStatement known(m_db,
                     "INSERT OR REPLACE INTO known(serial, part, row, value) SELECT ?2, part, row, before FROM rows"
                     " WHERE run=?1 AND sent=0 AND before IS NOT NULL AND ?2 <> ''");
    TStatement drop(m_db, "DELETE FROM rows WHERE run=?1 AND sent=0");
    return known.ok() && drop.ok() && known.Bind(1, m_run).Bind(2, m_info.serial).Run() && drop.Bind(1, m_run).Run();
}

void THistoryRun::Finish(const QString& result)
{
    if (!m_st)
        return;
    Transaction([&] {
        return WritePendingConfirmation() && DropUnsent() &&
               m_st->finish.Bind(1, m_run).Bind(2, result.isEmpty() ? QStringLiteral("выполнено") : result).Run();
    });
}

QString AskSerial(KktLink& link, const KktLinkArgs& args, KktResult* result)
{
    RegistrationData data;
    const KktResult r = link.KktRegData(args, data);
    if (result)
        *result = r;
    return r == KKT_OK ? QString::number(data.SerialNumber) : QString();
}

std::unique_ptr<THistoryRun> StartHistoryRun(const QString& fileName, KktLink& link, const KktLinkArgs& args,
                                             const QString& kind, const QString& origin,
                                             THistoryRun::Problem problem, const QString& serial)
{
    if (fileName.isEmpty())
        return nullptr;
    auto run = std::make_unique<THistoryRun>(fileName, THistoryRunInfo{args.port, serial, kind, origin}, std::move(problem));
    run->AskThrough(link, args);
    return run;
}

THistoryPlace WindowHistoryPlace()
{
    return {DefaultHistoryFile(), kHistoryFromWindow};
}
