// The history file holds the shops' registration data: its user's alone whatever the umask, an
// existing file others can read is tightened, and a database of another program is never touched.
#include "history/historydb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Gives a path's permission bits masked to 0777, so the file type and setuid bits drop out; a
// failed stat gives 0, so a missing file fails any 0600 or 0700 check rather than passing it.
mode_t Mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

}  // namespace

TEST(HistoryPrivacy, ANewFileAndItsFolderAreTheOwnersAloneWhateverTheUmask)
{
    QTemporaryDir dir;
    // With the mask at 0 the process grants every mode a creator asks for, so 0600 and 0700 can
    // only come from THistoryDb itself; the old mask is put back before any ASSERT can leave the
    // test early.
    const mode_t old = ::umask(0);
    const QString file = dir.filePath(QStringLiteral("kkt-config/history.sqlite"));
    THistoryDb db;
    QString error;
    // The kkt-config folder does not exist before this call, so Open must create it as well as the
    // file.
    const bool opened = db.Open(file, error);
    ::umask(old);
    ASSERT_TRUE(opened) << error.toStdString();
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(Mode(dir.filePath(QStringLiteral("kkt-config"))), 0700u);
    // The -wal file is checked with no existence test: after opening a new file it must be there,
    // or Mode gives 0 and the check fails.
    EXPECT_EQ(Mode(file + QStringLiteral("-wal")), 0600u);
}

TEST(HistoryPrivacy, AnExistingFileOthersCouldReadIsTightenedWithItsWal)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    {
        THistoryDb db;
        QString error;
        ASSERT_TRUE(db.Open(file, error)) << error.toStdString();
        ASSERT_TRUE(db.Exec("INSERT INTO runs(started, port, serial, kind, origin) VALUES('t', 'p', '1', 'k', 'o')", error));
        // Left behind open, as an older program or a copy by hand would leave them.
        ::chmod(QFile::encodeName(file).constData(), 0644);
        ::chmod(QFile::encodeName(file + QStringLiteral("-wal")).constData(), 0666);
    }
    // The first THistoryDb has gone out of scope, so this second Open on the loosened file is what
    // has to bring it back to 0600.
    THistoryDb db;
    QString error;
    ASSERT_TRUE(db.Open(file, error)) << error.toStdString();
    EXPECT_EQ(Mode(file), 0600u);
    // Closing the first database may have removed the -wal file, so its mode is checked only when
    // it is still there.
    if (QFile::exists(file + QStringLiteral("-wal")))
        EXPECT_EQ(Mode(file + QStringLiteral("-wal")), 0600u);
}

TEST(HistoryPrivacy, ADatabaseOfAnotherProgramIsRefusedUntouched)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shop.sqlite"));
    sqlite3* other = nullptr;
    // A database with only a prices table, built through the raw library and closed before Open,
    // so no other handle holds it.
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE prices(item, price); INSERT INTO prices VALUES(1, 100);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes taken here show afterwards that the refused Open wrote nothing, and the missing
    // -wal file shows it did not even start a write-ahead log.
    const QByteArray before = f.readAll();
    f.close();

    THistoryDb db;
    QString error;
    EXPECT_FALSE(db.Open(file, error));
    EXPECT_TRUE(error.contains(QStringLiteral("не файл истории"))) << error.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
}
