#include "history/historydb.h"

#include "history/historyfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

namespace {

// Each step takes the layout one version further; a file of version N runs the steps after N.
const char* const kSteps[THistoryDb::kLayout] = {
    // 1: every run, and every row a run sent or read with its cells before and after (JSON arrays).
    "CREATE TABLE runs("
    "  id INTEGER PRIMARY KEY,"
    "  started TEXT NOT NULL,"  // UTC, ISO 8601 with milliseconds
    "  port TEXT NOT NULL,"
    "  serial TEXT NOT NULL,"   // empty when the register did not give it
    "  kind TEXT NOT NULL,"
    "  origin TEXT NOT NULL,"
    "  result TEXT);"           // null while the run goes on, and after a run cut off
    "CREATE TABLE rows("
    "  run INTEGER NOT NULL REFERENCES runs(id),"
    "  part INTEGER NOT NULL,"
    "  row INTEGER NOT NULL,"
    "  before TEXT,"            // null when unknown
    "  after TEXT NOT NULL,"
    "  confirmed INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX rows_run ON rows(run);",
    // 2: what each register was last known to hold of each row, so a read compares and a write
    // finds its before-value without going through the rows; built from the confirmed rows so far.
    "CREATE TABLE known("
    "  serial TEXT NOT NULL, part INTEGER NOT NULL, row INTEGER NOT NULL, value TEXT NOT NULL,"
    "  PRIMARY KEY(serial, part, row)) WITHOUT ROWID;"
    "INSERT OR REPLACE INTO known"
    "  SELECT r.serial, w.part, w.row, w.after FROM rows w JOIN runs r ON r.id = w.run"
    "  WHERE w.confirmed = 1 AND r.serial <> '' ORDER BY w.rowid;"
    "CREATE INDEX runs_serial ON runs(serial, id);",
    // 3: a read's rows are not taken back by an undo; a run without a result is still running while
    // its process lives; a run whose recording failed part-way says its rows are not all there.
    "ALTER TABLE rows ADD COLUMN read INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN pid INTEGER;"
    "ALTER TABLE runs ADD COLUMN incomplete INTEGER NOT NULL DEFAULT 0;",
    // 4: a write's rows are all recorded before its first request, each marked sent as it goes; a
    // row still unsent after a run cut off never left, or its mark was lost with the power.
    "ALTER TABLE rows ADD COLUMN sent INTEGER NOT NULL DEFAULT 1;",
};

}  // namespace

THistoryDb::~THistoryDb()
{
    sqlite3_close_v2(m_db);
}

QString THistoryDb::LastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

qint64 THistoryDb::LastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool THistoryDb::Exec(const char* sql, QString& error)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return false;
}

bool THistoryDb::Open(const QString& fileName, QString& error, bool create)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    if (!QFileInfo::exists(fileName) && !create) {
        error = QStringLiteral("нет файла истории %1").arg(shown);
        return false;
    }
    if (!PrepareHistoryFile(fileName, error))
        return false;
    if (sqlite3_open_v2(fileName.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        error = QStringLiteral("%1: %2").arg(shown, LastError());
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyMs);
    QString why;
    // The layout is looked at before anything is set: a file of a later program is left untouched.
    // WAL and NORMAL: a commit reaches the file before the next request is sent, so a run killed
    // mid-way keeps every row it recorded, at a fraction of a full sync's cost.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int layout = Layout(why);
        if (layout >= 0 && RefuseForeign(layout, why) && RefuseNewer(layout, why) &&
            Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", why) &&
            (layout >= kLayout || Upgrade(why)))
            return true;
        // Several programs or threads making one new file at once: switching it to WAL takes locks
        // that SQLite's busy wait does not cover. Tried again for as long as that wait would last.
        if ((sqlite3_errcode(m_db) & 0xff) != SQLITE_BUSY || waited.elapsed() > kBusyMs)
            break;
        QThread::msleep(20);
    }
    error = QStringLiteral("%1: %2").arg(shown, why);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    return false;
}

int THistoryDb::Layout(QString& error) const
{
    TStatement version(*this, "PRAGMA user_version");
    bool failed = false;
    if (!version.ok() || !version.Step(&failed)) {
        error = LastError();
        return -1;
    }
    return int(version.Int(0));
}

bool THistoryDb::RefuseNewer(int layout, QString& error) const
{
    if (layout > kLayout) {
        error = QStringLiteral("история записана в формате версии %1, эта программа знает версии до %2; файл не изменён")
                    .arg(layout)
                    .arg(kLayout);
        return false;
    }
    return true;
}

bool THistoryDb::RefuseForeign(int layout, QString& error) const
{
    TStatement id(*this, "PRAGMA application_id");
    TStatement tables(*this, "SELECT count(*) FROM sqlite_master");
    if (!id.ok() || !id.Step() || !tables.ok() || !tables.Step()) {
        error = LastError();
        return false;
    }
    // Ours: our mark, or a first or second layout made before the mark (it has our runs table), or
    // an empty file just made. Anything else is some other program's database, left untouched.
    const qint64 mark = id.Int(0);
    bool ours = mark == kApplicationId || (mark == 0 && layout == 0 && tables.Int(0) == 0);
    if (!ours && mark == 0 && layout > 0) {
        TStatement runs(*this, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='runs'");
        ours = runs.ok() && runs.Step();
    }
    if (!ours)
        error = QStringLiteral("это не файл истории kkt-config (другая база SQLite); файл не изменён, укажите другой: --history ФАЙЛ");
    return ours;
}

bool THistoryDb::Upgrade(QString& error)
{
    // One transaction from the file's layout to ours: another program opening it at the same time
    // waits, and an upgrade cut off leaves the old layout whole.
    if (!Exec("BEGIN IMMEDIATE", error))
        return false;
    // Another program may have upgraded it meanwhile.
    const int now = Layout(error);
    bool ok = now >= 0 && RefuseNewer(now, error);
    for (int step = now; ok && step < kLayout; ++step)
        ok = Exec(kSteps[step], error);
    const QByteArray set = "PRAGMA user_version=" + QByteArray::number(kLayout) +
                           "; PRAGMA application_id=" + QByteArray::number(kApplicationId);
    ok = ok && Exec(set.constData(), error) && Exec("COMMIT", error);
    if (!ok) {
        QString ignored;
        Exec("ROLLBACK", ignored);
    }
    return ok;
}

TStatement::TStatement(const THistoryDb& db, const char* sql)
{
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

TStatement::~TStatement()
{
    sqlite3_finalize(m_stmt);
}

TStatement& TStatement::Bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

TStatement& TStatement::Bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

TStatement& TStatement::BindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool TStatement::Step(bool* failed)
{
    const int rc = m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
    if (failed)
        *failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    return rc == SQLITE_ROW;
}

bool TStatement::Run()
{
    bool failed = true;
    while (Step(&failed)) {
    }
    Reset();
    return !failed;
}

void TStatement::Reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

qint64 TStatement::Int(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString TStatement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)) : QString();
}

bool TStatement::IsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
