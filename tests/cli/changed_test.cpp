// "write --changed-from" and "module write --changed-from": only what differs between two files is
// sent, both files are checked first, and --dry-run lists what would go.
#include "clirun.h"

#include "files/csvtable.h"
#include "tables/tabledefs.h"

// Checks that write --changed-from and module write --changed-from send only the entries or module
// parameters whose values differ between the new file and the old one, and that a dry run lists
// those entries with a count and sends no request. An old file of another table, one with a cell
// that fails to parse, or a missing one ends the run with status 2 before the register is
// contacted. Each case compares the simulator's request count before and after the run, so an
// unchanged count shows that nothing went out.
TEST_F(CliSimTest, OnlyEntriesThatDifferFromTheOldFileAreSent)
{
    ASSERT_EQ(Run({"write", "goods", "--input", File("base.csv", GoodsCsv({})), "--range", "1-10"}).status, 0);
    // The baseline is read back from the register, so old.csv holds exactly what the tool prints
    // for items priced 1.00 everywhere; the new file differs only at items 3 and 8.
    const CliRun read = Run({"read", "goods", "--range", "1-10", "--output", Path("old.csv")});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    const QString fresh = File("new.csv", GoodsCsv({{3, "2.50"}, {8, "7.00"}}));

    const int before = m_sim.sim().requestCount();
    const CliRun dry = Run({"write", "goods", "--input", fresh, "--changed-from", Path("old.csv"), "--range", "1-10", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err.toStdString();
    // The dry run prints the two changed items in column order and the count 2, which matches the
    // two prices set in the new file.
    EXPECT_EQ(dry.out, "3: Товар 3, , , 2.50, 1, \n8: Товар 8, , , 7.00, 1, \nБудет записано записей: 2.\n");
    EXPECT_EQ(m_sim.sim().requestCount(), before);

    // Without the history's one question for the serial number, only the entries go out.
    const CliRun write = Run({"--no-history", "write", "goods", "--input", fresh, "--changed-from", Path("old.csv"), "--range", "1-10"});
    ASSERT_EQ(write.status, 0) << write.err.toStdString();
    // Two requests for two changed items shows that items 1, 2, 4-7, 9 and 10 were not sent.
    EXPECT_EQ(m_sim.sim().requestCount() - before, 2);
    // A price of 2.50 in the file is expected to be held as 250 by the simulator, and 7.00 as 700.
    EXPECT_EQ(m_sim.sim().goods(3).price, "250");
    EXPECT_EQ(m_sim.sim().goods(8).price, "700");

    // A file compared with itself has no difference, so the run succeeds and the request count
    // stays at the two counted above.
    const CliRun same = Run({"write", "goods", "--input", fresh, "--changed-from", fresh, "--range", "1-10"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "Файлы не различаются в диапазоне 1-10: ничего не записано.\n");
    EXPECT_EQ(m_sim.sim().requestCount() - before, 2);
}

TEST_F(CliSimTest, AnOldFileOfAnotherTableOrWithARefusedCellSendsNothing)
{
    const QString fresh = File("new.csv", GoodsCsv({{3, "2.50"}}));
    const QString operators = File("ops.csv", "Опер. №,Должность,ФИО,Пароль,ИНН кассира\n1,Кассир,Иванов,1,\n");
    const CliRun other = Run({"write", "goods", "--input", fresh, "--changed-from", operators});
    EXPECT_EQ(other.status, 2);
    EXPECT_TRUE(other.err.startsWith("kkt-cli: " + operators + ": строка 1: заголовки столбцов")) << other.err.toStdString();

    const CliRun bad = Run({"write", "goods", "--input", fresh, "--changed-from", File("bad.csv", GoodsCsv({{5, "abc"}}))});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.contains("'abc' is not a valid integer value")) << bad.err.toStdString();

    const CliRun missing = Run({"write", "goods", "--input", fresh, "--changed-from", Path("none.csv")});
    EXPECT_EQ(missing.status, 2);

    const QString module = File("m.csv", "Параметр,Значение\nIP сервера,10.0.0.1\n");
    const CliRun moduleBad = Run({"module", "write", "--input", module, "--changed-from", File("mb.csv", "Параметр,Значение\nПорт сервера,80a\n")});
    EXPECT_EQ(moduleBad.status, 2);
    // No request across all four refusals shows that both files, for module write as well, are
    // checked before anything is sent.
    EXPECT_EQ(m_sim.sim().requestCount(), 0);
}

TEST_F(CliSimTest, ModuleWritesOnlyTheParametersThatChanged)
{
    const QString old = File("old.csv", "Параметр,Значение\nIP сервера,10.0.0.1\nПорт сервера,8080\nТип устройства,GSM\n");
    const QString fresh = File("new.csv", "Параметр,Значение\nIP сервера,10.0.0.2\nПорт сервера,8080\nТип устройства,WI-FI\n");
    const CliRun dry = Run({"module", "write", "--input", fresh, "--changed-from", old, "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err.toStdString();
    // Only the IP address and the device type differ; the unchanged port is left out of both the
    // list and the count.
    EXPECT_EQ(dry.out, "IP сервера: 10.0.0.2\nТип устройства: WI-FI\nБудет записано параметров: 2.\n");
    EXPECT_EQ(m_sim.sim().requestCount(), 0);
    const CliRun write = Run({"--no-history", "module", "write", "--input", fresh, "--changed-from", old});
    ASSERT_EQ(write.status, 0) << write.err.toStdString();
    EXPECT_EQ(m_sim.sim().requestCount(), 2);
    EXPECT_EQ(m_sim.sim().param(5, 1, 0), "10.0.0.2");
    // The device type WI-FI is expected to reach the simulator's parameter as "1".
    EXPECT_EQ(m_sim.sim().param(5, 7, 0), "1");
}
