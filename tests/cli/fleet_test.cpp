// Several registers at once: one price change and one copy go to every register of a shop, a
// register that fails is named in the table and leaves the others alone.
#include "clirun.h"

#include "files/workbook.h"

#include <QFileInfo>
#include <QProcess>

namespace {

// Reads the simulator's whole memory, changes only the serial number and writes it all back, so
// every other field keeps its value.
void SetSerial(TestSim& sim, uint32_t serial)
{
    SimMemory memory = sim.sim().memory();
    memory.serialNumber = serial;
    sim.sim().setMemory(memory);
}

// Three simulators: m_sim from the base fixture and two more. The base serial 20240001 and the two
// set here give three distinct numbers for the table and for the {serial} book names.
class FleetTest : public CliSimTest {
protected:
    void SetUp() override
    {
        // An ASSERT inside SetUp returns from SetUp at the first simulator that did not start, so
        // the serials below are set only once all three are running.
        for (TestSim* sim : {&m_sim, &m_second, &m_third})
            ASSERT_TRUE(sim->started()) << sim->error().toStdString();
        SetSerial(m_second, 20240002);
        SetSerial(m_third, 20240003);
    }
    // The command on the given simulators at once, by their device paths (the published names of
    // all but the last simulator are out of sight).
    CliRun RunOnAll(const QList<TestSim*>& sims, const QStringList& words)
    {
        QStringList ports;
        for (TestSim* sim : sims)
            ports << sim->devicePath();
        QStringList args = Link(words);
        // Link supplies a single --port value; it is replaced by the comma-joined device paths.
        // Three simulators give "a,b,c".
        args[args.indexOf(QStringLiteral("--port")) + 1] = ports.join(u',');
        return RunTool(args);
    }
    // The table's line for a port.
    static QString LineOf(const CliRun& run, const TestSim& sim)
    {
        // Returns the first output line that starts with the register's device path.
        for (const QString& line : run.out.split(u'\n'))
            if (line.startsWith(sim.devicePath()))
                return line;
        // No such line gives an empty string, so the callers' contains checks fail and print the
        // output.
        return {};
    }

    TestSim m_second;
    TestSim m_third;
};

}  // namespace

TEST_F(FleetTest, APriceChangeReachesEveryRegisterButTheSilentOneAndTheTableSaysWhich)
{
    // The old file holds no prices, so items 3 and 8 are the only rows that differ in the new one.
    const QString old = File("old.csv", GoodsCsv({}));
    const QString fresh = File("new.csv", GoodsCsv({{3, "2.50"}, {8, "7.00"}}));
    // With no answers from this register, it must fail on its own while the other two still get
    // the write.
    m_third.sim().applyFault(QStringLiteral("silence always"));

    const CliRun run = RunOnAll({&m_sim, &m_second, &m_third}, {"write", "goods", "--input", fresh, "--changed-from", old});
    // The test expects status 3 when one of the three registers failed and the other two
    // succeeded.
    EXPECT_EQ(run.status, 3) << run.err.toStdString();
    for (TestSim* sim : {&m_sim, &m_second}) {
        // The simulator keeps the price without its decimal point: "2.50" reads back as "250".
        EXPECT_EQ(sim->sim().goods(3).price, "250");
        EXPECT_EQ(sim->sim().goods(8).price, "700");
        EXPECT_EQ(sim->sim().goodsCount(), 2);  // only the changed items went
    }
    EXPECT_EQ(m_third.sim().goodsCount(), 0);

    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // One header line plus one line for each of the three registers.
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Порт")) << lines[0].toStdString();
    const QString first = LineOf(run, m_sim);
    EXPECT_TRUE(first.contains("20240001") && first.contains("успешно: записано")) << first.toStdString();
    // simplified() collapses the column padding into single spaces, so " 2 " matches the
    // written-entries column whatever its width.
    EXPECT_TRUE(first.simplified().contains(" 2 ")) << first.toStdString();  // entries written
    EXPECT_TRUE(LineOf(run, m_second).contains("20240002"));
    const QString silent = LineOf(run, m_third);
    EXPECT_TRUE(silent.contains("ошибка: нет ответа")) << silent.toStdString();
    EXPECT_TRUE(silent.simplified().contains(" - ")) << silent.toStdString();  // no serial number
}

TEST_F(FleetTest, OneCopyGoesToTheWholeShopAndEachRegisterIsBackedUpIntoABookOfItsOwn)
{
    // Only the first register gets item 5 and is then backed up. That one book becomes the source
    // for the other two.
    ASSERT_EQ(RunOnAll({&m_sim}, {"write", "goods", "--input", File("base.csv", GoodsCsv({{5, "12.34"}}))}).status, 0);
    const QString book = Path("shop.xlsx");
    ASSERT_EQ(RunOnAll({&m_sim}, {"backup", book}).status, 0);

    // The two registers are restored from the first one's book, limited to the goods and module
    // tables.
    const CliRun restore = RunOnAll({&m_second, &m_third}, {"restore", book, "--tables", "goods,module"});
    EXPECT_EQ(restore.status, 0) << restore.err.toStdString() << restore.out.toStdString();
    for (TestSim* sim : {&m_second, &m_third})
        EXPECT_EQ(sim->sim().goods(5).price, "1234");
    // A clone keeps its own number; the table names the register it was copied from.
    EXPECT_TRUE(LineOf(restore, m_second).contains("20240002 (копия с 20240001)")) << restore.out.toStdString();

    // {serial} expands to each register's own serial number, so three registers give three
    // separate books.
    const CliRun backup = RunOnAll({&m_sim, &m_second, &m_third}, {"backup", Path("shop-{serial}.xlsx")});
    EXPECT_EQ(backup.status, 0) << backup.err.toStdString() << backup.out.toStdString();
    for (const char* serial : {"20240001", "20240002", "20240003"}) {
        const QString each = Path(QStringLiteral("shop-%1.xlsx").arg(serial));
        EXPECT_TRUE(QFileInfo::exists(each)) << serial;
        EXPECT_EQ(WorkbookSerial(each), serial);
    }
}

TEST_F(FleetTest, APortNamedTwiceOrOneBookForAllIsRefusedBeforeAnythingIsSent)
{
    // Every refusal below is checked against this count. None of them may send a single request.
    const int before = m_sim.sim().requestCount();
    const CliRun twice = RunOnAll({&m_sim, &m_second, &m_sim}, {"status"});
    EXPECT_EQ(twice.status, 2);
    EXPECT_TRUE(twice.err.contains("назван дважды")) << twice.err.toStdString();
    const CliRun oneBook = RunOnAll({&m_sim, &m_second}, {"backup", Path("all.xlsx")});
    EXPECT_EQ(oneBook.status, 2);
    EXPECT_TRUE(oneBook.err.contains("{serial}")) << oneBook.err.toStdString();
    // A read of operators is refused for two ports as well, with the same status 2.
    const CliRun single = RunOnAll({&m_sim, &m_second}, {"read", "operators"});
    EXPECT_EQ(single.status, 2);
    EXPECT_EQ(m_sim.sim().requestCount(), before);

    // After the refusals, a valid command on the same two ports still works.
    const CliRun status = RunOnAll({&m_sim, &m_second}, {"status"});
    EXPECT_EQ(status.status, 0) << status.err.toStdString();
    EXPECT_TRUE(LineOf(status, m_second).contains("успешно: связь есть")) << status.out.toStdString();
}

TEST_F(FleetTest, AShopListNamesEachRegisterInTheTableAndItsBookAndTheJobsTakeTurns)
{
    // The list uses # comments, a trailing comment, a blank line, a tab separator and a path with
    // no name. The third register therefore has no name.
    const QString list = File("shop.txt", QStringLiteral("# магазин на Ленина\n"
                                                         "%1  Магазин 12, касса 1   # у окна\n"
                                                         "\n"
                                                         "%2\tСклад: приёмка\n"
                                                         "%3\n")
                                              .arg(m_sim.devicePath(), m_second.devicePath(), m_third.devicePath())
                                              .toUtf8());
    // "@" makes --ports read the register list from the file.
    const QStringList link{"--settings", File("ProgSett.ini", {}), "--ports", "@" + list, "--speed", "115200",
                           "--timeout", "500", "--number", "1", "--no-history"};
    // The real program: the table names each register, and a book per register takes its name.
    QProcess cli;
    // {name} takes each register's name from the list. The third register has no name, so its book
    // is named after its device path's file name.
    cli.start(QStringLiteral(KKT_CLI_PATH), link + QStringList{"backup", Path("{name}.xlsx")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    EXPECT_EQ(cli.exitCode(), 0) << out.toStdString() << cli.readAllStandardError().toStdString();
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Порт") && lines[0].contains("Название")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("Магазин 12, касса 1") && lines[1].contains("20240001")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("Склад: приёмка")) << lines[2].toStdString();
    EXPECT_EQ(WorkbookSerial(Path("Магазин 12, касса 1.xlsx")), "20240001");
    // The ":" in the name appears as "-" in the book's file name.
    EXPECT_EQ(WorkbookSerial(Path("Склад- приёмка.xlsx")), "20240002");  // ":" is no file name's
    EXPECT_EQ(WorkbookSerial(Path(QFileInfo(m_third.devicePath()).fileName() + ".xlsx")), "20240003");

    // One at a time: while one register works, the others say they wait their turn.
    const CliRun turns = RunTool(link + QStringList{"--jobs", "1", "status"}, true);
    EXPECT_EQ(turns.status, 0) << turns.err.toStdString();
    // The progress on stderr is redrawn after the ANSI cursor-up-three-lines sequence, one line
    // per register. Each block between redraws is therefore one frame of all three registers.
    const QStringList blocks = turns.err.split(QStringLiteral("\x1b[3A"));
    ASSERT_GT(blocks.size(), 3) << turns.err.toStdString();
    EXPECT_TRUE(blocks[0].contains(QStringLiteral("Магазин 12, касса 1")));
    // In the first frame, the register named first is shown and the other two wait.
    EXPECT_EQ(blocks[0].count(QStringLiteral("ждёт очереди")), 2) << blocks[0].toStdString();
    for (const QString& block : blocks) {
        int working = 0;
        for (const QString& line : block.split(u'\n', Qt::SkipEmptyParts))
            working += line.contains(u'%') && !line.contains("готово") && !line.contains("ошибка") ? 1 : 0;
        EXPECT_LE(working, 1) << block.toStdString();
    }

    // A file name two registers would share, and a malformed line, are refused before anything is sent.
    const int before = m_sim.sim().requestCount();
    // The two names differ only in letter case, and the test expects them to be refused as one
    // book.
    const QString same = File("same.txt", QStringLiteral("%1 Касса\n%2 касса\n").arg(m_sim.devicePath(), m_second.devicePath()).toUtf8());
    const CliRun twice = RunTool({"--settings", Path("ProgSett.ini"), "--ports", "@" + same, "--no-history", "backup", Path("{name}.xlsx")});
    EXPECT_EQ(twice.status, 2);
    EXPECT_TRUE(twice.err.contains("одну книгу")) << twice.err.toStdString();
    // This list line is refused with the file name and line number "bad.txt, строка 1" in the
    // error.
    const QString bad = File("bad.txt", QByteArray("rfc2217://10.8.0.12 Магазин\n"));
    const CliRun refused = RunTool({"--ports", "@" + bad, "status"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains("bad.txt, строка 1")) << refused.err.toStdString();
    // Zero jobs is refused with status 2.
    EXPECT_EQ(RunTool({"--jobs", "0", "status"}).status, 2);
    // None of the refused commands in this block reached the first register.
    EXPECT_EQ(m_sim.sim().requestCount(), before);
}
