#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

// One connection to the history file, for one thread. The file is made on first use (readable by
// its user alone), kept in WAL journal mode so readers never wait for a writer, and brought to the
// current layout; a layout newer than this program knows is refused and left as it is.
class THistoryDb {
public:
    // The layout this program writes: 1 the runs and their rows, 2 what each register is known to
    // hold, 3 rows a read brought told apart from rows sent, a run's process and its incomplete record.
    static constexpr int kLayout = 4;
    // What marks the file as this program's history (SQLite's application_id): "KKTH".
    static constexpr int kApplicationId = 0x4B4B5448;
    // How long a statement waits for other writers: 64 registers' threads, the window and a second
    // kkt-cli each hold the file for well under a millisecond a commit (measured by kkt-bench
    // history), so this is room for a disk that stalls, not for the queue.
    static constexpr int kBusyMs = 5000;

    THistoryDb() = default;
    ~THistoryDb();
    THistoryDb(const THistoryDb&) = delete;
    THistoryDb& operator=(const THistoryDb&) = delete;

    // False with `error` in words. `create` false: a missing file is an error, not a new history.
    bool Open(const QString& fileName, QString& error, bool create = true);
    bool IsOpen() const { return m_db != nullptr; }
    sqlite3* Handle() const { return m_db; }

    // Runs statements without results; false with `error` in words.
    bool Exec(const char* sql, QString& error);
    // SQLite's words for the last failure of this connection.
    QString LastError() const;
    qint64 LastInsertId() const;

private:
    // The file's layout (its user_version); -1 with `error` when it cannot be read.
    int Layout(QString& error) const;
    // False with `error` for a layout of a later program, or a file that is not a history of this one.
    bool RefuseNewer(int layout, QString& error) const;
    bool RefuseForeign(int layout, QString& error) const;
    // From an older layout to ours.
    bool Upgrade(QString& error);

    sqlite3* m_db = nullptr;
};

// One prepared statement. Binding and columns count from 1 and 0, as SQLite's do.
class TStatement {
public:
    TStatement(const THistoryDb& db, const char* sql);
    ~TStatement();
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    TStatement& Bind(int index, const QString& text);
    TStatement& Bind(int index, qint64 value);
    TStatement& BindNull(int index);
    // The next result row: true while there is one. `done` tells a finished statement from a failed one.
    bool Step(bool* failed = nullptr);
    // Runs a statement without results to its end; false when it failed.
    bool Run();
    void Reset();

    qint64 Int(int column) const;
    QString Text(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
};
