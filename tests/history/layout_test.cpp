// The history file's layout: a file of the first layout is brought to the current one with what it
// knew intact, and a file that cannot be upgraded is left exactly as it was.
#include "history/historydb.h"
#include "history/historyquery.h"
#include "history/historyrun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QString CopyOfFirstLayout(const QTemporaryDir& dir)
{
    const QString copy = dir.filePath(QStringLiteral("history.sqlite"));
    QFile::copy(QStringLiteral(KKT_HISTORY_FIXTURES "/layout1.sqlite"), copy);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

QByteArray Bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(HistoryLayout, AFileOfTheFirstLayoutIsUpgradedAndKeepsWhatItKnew)
{
    QTemporaryDir dir;
    const QString file = CopyOfFirstLayout(dir);
    {
        THistoryRun run(file, {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("20240001"), history_kind::Write, kHistoryFromCli},
                        [](const QString& text) { ADD_FAILURE() << text.toStdString(); });
        ASSERT_GT(run.Id(), 1);
        // Item 5 was confirmed before the upgrade: its value is the before of a new write. Item 6 was
        // cut off, so what the register holds there is not known.
        run.Sending(TableId::Goods, 5, {"Хлеб", "", "", "32.00", "1", ""});
        run.Confirmed(TableId::Goods, 5);
        run.Sending(TableId::Goods, 6, {"Молоко", "", "", "85.00", "1", ""});
        run.Finish({});
    }
    THistoryDb db;
    QString error;
    ASSERT_TRUE(db.Open(file, error, false)) << error.toStdString();
    TStatement version(db, "PRAGMA user_version");
    ASSERT_TRUE(version.Step());
    EXPECT_EQ(version.Int(0), THistoryDb::kLayout);

    QList<THistoryRunEntry> runs;
    ASSERT_TRUE(ListRuns(db, {}, runs, error));
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].kind, QStringLiteral("запись"));
    EXPECT_EQ(runs[1].rows, 2);
    QList<THistoryRowChange> rows;
    ASSERT_TRUE(RunRows(db, runs[0].id, rows, error));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].before, QStringList({"Хлеб", "", "", "30.00", "1", ""}));
    EXPECT_TRUE(rows[0].confirmed);
    EXPECT_FALSE(rows[1].before.has_value());
    EXPECT_FALSE(rows[1].confirmed);
}

TEST(HistoryLayout, AFileLockedByAnotherProgramIsToldOnceAndLeftAsItWas)
{
    QTemporaryDir dir;
    const QString file = CopyOfFirstLayout(dir);
    const QByteArray before = Bytes(file);
    // Another program holds the file beyond the busy time-out.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QString told;
    {
        THistoryRun run(file, {QStringLiteral("COM3"), QStringLiteral("20240001"), history_kind::Write, kHistoryFromCli},
                        [&told](const QString& text) { told += text + u'\n'; });
        EXPECT_EQ(run.Id(), 0);
        run.Sending(TableId::Goods, 5, {"Хлеб"});
        run.Confirmed(TableId::Goods, 5);
        run.Finish({});
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(told.count(QStringLiteral("история не записана: ")), 1) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("locked"))) << told.toStdString();
    EXPECT_EQ(Bytes(file), before);
}
