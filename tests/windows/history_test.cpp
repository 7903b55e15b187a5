// The history of the Windows program: a write through a COM port and its undo, with the history in a
// user folder whose name is Cyrillic (SQLite takes the name as UTF-8, Windows keeps it as UTF-16), and
// a row changed since by another program left alone until --force.
#include "cliexe.h"
#include "winenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WinHistory : public ::testing::Test {
protected:
    // kkt-cli.exe on the HISTORY simulator with the history in "Иван Петров\Мои данные".
    CliExit Cli(const QStringList& words)
    {
        return RunCliExe(QStringList{QStringLiteral("--port"), ComPort("HISTORY"), QStringLiteral("--history"), History()} + words);
    }
    QString History() const { return QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("Иван Петров/Мои данные/history.sqlite"))); }
    QString Goods(const QString& name, const QString& price)
    {
        const QString file = m_dir.filePath(name);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(QStringLiteral("Код товара,Наименование,Штрих-код,Признак маркировки,Цена,Секция,Количество\n"
                                 "1,Хлеб,,,%1,1,\n")
                      .arg(price)
                      .toUtf8());
        return file;
    }

    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(WinHistory, AWriteAndItsUndoAreKeptInACyrillicFolder)
{
    REQUIRE_ENV(ComPort("HISTORY"));
    const QString before = Goods(QStringLiteral("before.csv"), QStringLiteral("30.00"));
    const QString after = Goods(QStringLiteral("after.csv"), QStringLiteral("45.00"));
    CliExit e = Cli({QStringLiteral("write"), QStringLiteral("goods"), QStringLiteral("--range"), QStringLiteral("1-1"),
                  QStringLiteral("--input"), before});
    ASSERT_EQ(e.code, 0) << e.err.toStdString();
    e = Cli({QStringLiteral("write"), QStringLiteral("goods"), QStringLiteral("--range"), QStringLiteral("1-1"),
             QStringLiteral("--input"), after});
    ASSERT_EQ(e.code, 0) << e.err.toStdString();
    EXPECT_TRUE(QFile::exists(History()));

    e = Cli({QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("last")});
    ASSERT_EQ(e.code, 0) << e.err.toStdString();
    EXPECT_TRUE(e.out.contains(QStringLiteral("Хлеб")) && e.out.contains(QStringLiteral("30.00")) &&
                e.out.contains(QStringLiteral("→")) && e.out.contains(QStringLiteral("45.00")))
        << e.out.toStdString();
    const QString run = e.out.section(u' ', 0, 0);

    // Changed since behind the history's back (another program): the undo leaves it, --force takes it back.
    const QString elsewhere = Goods(QStringLiteral("elsewhere.csv"), QStringLiteral("50.00"));
    e = RunCliExe({QStringLiteral("--port"), ComPort("HISTORY"), QStringLiteral("--no-history"), QStringLiteral("write"),
                   QStringLiteral("goods"), QStringLiteral("--range"), QStringLiteral("1-1"), QStringLiteral("--input"), elsewhere});
    ASSERT_EQ(e.code, 0) << e.err.toStdString();
    e = Cli({QStringLiteral("undo"), run});
    EXPECT_EQ(e.code, 1) << e.err.toStdString();
    EXPECT_TRUE(e.err.contains(QStringLiteral("изменена после прогона")) && e.err.contains(QStringLiteral("50,00")))
        << e.err.toStdString();
    e = Cli({QStringLiteral("undo"), run, QStringLiteral("--force")});
    ASSERT_EQ(e.code, 0) << e.err.toStdString();
    e = Cli({QStringLiteral("read"), QStringLiteral("goods"), QStringLiteral("--range"), QStringLiteral("1-1")});
    ASSERT_EQ(e.code, 0) << e.err.toStdString();
    EXPECT_TRUE(e.out.contains(QStringLiteral("30.00")) || e.out.contains(QStringLiteral("30,00"))) << e.out.toStdString();
}
