// The history through kkt-cli against the simulator: a write seen row by row and taken back byte for
// byte, the register as it was between two writes, several registers' runs, and history files that
// cannot be used, which never stop the register's work.
#include "clirun.h"

#include "files/csvtable.h"
#include "files/workbook.h"
#include "history/historydb.h"
#include "history/historyquery.h"
#include "history/historyrun.h"
#include "tables/encoding.h"
#include "tables/tabledefs.h"
#include "tables/tablerun.h"
#include "whole/elsewhere.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class HistoryCliTest : public CliSimTest {
protected:
    void SetUp() override { ASSERT_TRUE(m_sim.started()) << m_sim.error().toStdString(); }
    // The command with the test's own history.
    CliRun RunH(const QStringList& words) { return Run(QStringList{"--history", History()} + words); }
    QString History() const { return Path("history.sqlite"); }
    // The number at the start of the newest run's line.
    QString NewestRun()
    {
        const CliRun list = RunH({"history"});
        return list.out.section(u' ', 0, 0);
    }
    QString OperatorsCsv(const QString& name)
    {
        TGridData grid = InitGrid(TableId::Operators);
        grid.SetCell(1, 1, name);
        return File(name.toUtf8() + ".csv", FormatCsv(GridCsvRecords(grid, 1, TableDef(TableId::Operators).size)));
    }
};

}  // namespace

TEST_F(HistoryCliTest, AChangedOnlyWriteOfTwentyPricesIsListedAndTakenBackByteForByte)
{
    const QString before = File("before.csv", GoodsCsv({}, 20));
    ASSERT_EQ(RunH({"write", "goods", "--range", "1-20", "--input", before}).status, 0);
    const SimMemory held = m_sim.sim().memory();
    // It holds the shops' INN and registration data: its user's alone.
    EXPECT_EQ(QFile::permissions(History()) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteOther),
              QFileDevice::Permissions());

    QMap<int, QString> prices;
    for (int item = 1; item <= 20; ++item)
        prices[item] = QStringLiteral("%1.50").arg(item + 1);
    const QString after = File("after.csv", GoodsCsv(prices, 20));
    CliRun run = RunH({"write", "goods", "--range", "1-20", "--input", after, "--changed-from", before});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(m_sim.sim().goods(7).price, "850");

    const QString write = NewestRun();
    run = RunH({"history", "show", "last"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 21) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(write + "  ") && lines[0].contains("запись изменённых") &&
                lines[0].contains("зав. № 20240001") && lines[0].contains("строк: 20"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[7].startsWith(TableDef(TableId::Goods).caption + "  7: Товар 7 |") && lines[7].contains("1.00") &&
                lines[7].contains("→ Товар 7 |") && lines[7].contains("8.50"))
        << lines[7].toStdString();

    run = RunH({"undo", write, "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith("Будет записано записей: 20.\n")) << run.out.toStdString();
    EXPECT_EQ(m_sim.sim().goods(7).price, "850");

    run = RunH({"undo", write});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(m_sim.sim().memory().goods, held.goods);
    // The undo is a run of its own, and a registration-free read finds nothing new afterwards.
    run = RunH({"history", "--limit", "1"});
    EXPECT_TRUE(run.out.contains("отмена прогона " + write)) << run.out.toStdString();

    // Another register on the port is refused unless named.
    SimMemory other = m_sim.sim().memory();
    other.serialNumber = 20249999;
    m_sim.sim().setMemory(other);
    run = RunH({"undo", write});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("--to-serial 20249999")) << run.err.toStdString();
    // Named, it is taken; its rows hold the older prices already, so only --force writes them.
    EXPECT_EQ(RunH({"undo", write, "--to-serial", "20249999", "--force"}).status, 0);
}

TEST_F(HistoryCliTest, TheRegisterAsItWasBetweenTwoWritesIsRestoredFromTheHistory)
{
    ASSERT_EQ(RunH({"write", "operators", "--input", OperatorsCsv("Иванов")}).status, 0);
    const SimMemory first = m_sim.sim().memory();
    // A time to the second after the first write started and before the second one starts.
    const qint64 written = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() > written; }, 3000));
    const QDateTime between = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    ASSERT_EQ(RunH({"write", "operators", "--input", OperatorsCsv("Петров")}).status, 0);

    const QString book = Path("then.xlsx");
    CliRun run = RunH({"history", "export", "--as-of", between.toString("yyyy-MM-dd HH:mm:ss"), "--serial", "20240001", book});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    run = RunH({"restore", book});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(m_sim.sim().memory().params, first.params);

    run = RunH({"undo", "last"});  // no --port of its own: the link's port
    EXPECT_EQ(run.status, 0) << run.err.toStdString();

    // Goods known in part: left out, the unknown rows named; --partial writes the known ones.
    ASSERT_EQ(RunH({"write", "goods", "--range", "1-3", "--input", File("g.csv", GoodsCsv({}, 3))}).status, 0);
    const QString last = NewestRun();
    run = RunH({"history", "export", last, book});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Предмет расчета: не известны строки 4-6000")) << run.err.toStdString();
    EXPECT_FALSE(WorkbookHasSheet(book, TableId::Goods));
    run = RunH({"history", "export", last, "--partial", book});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(WorkbookHasSheet(book, TableId::Goods));
    TKktRegister reg;
    ASSERT_TRUE(LoadWorkbook(book, reg).ok());
    EXPECT_EQ(reg.Grid(TableId::Goods).Cell(1, 3), m_sim.sim().goods(3).name);
}

TEST_F(HistoryCliTest, AReadOfAnUnchangedTableAddsARunAndNoRows)
{
    ASSERT_EQ(RunH({"read", "operators"}).status, 0);
    ASSERT_EQ(RunH({"read", "operators"}).status, 0);
    const CliRun run = RunH({"history"});
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(lines[0].contains("строк: 0")) << lines[0].toStdString();
    EXPECT_FALSE(lines[1].contains("строк: 0")) << lines[1].toStdString();
}

TEST_F(HistoryCliTest, AHistoryThatCannotBeUsedIsToldOnceAndTheWriteGoesOn)
{
    const QString fresh = File("new.csv", GoodsCsv({{3, "2.50"}}));
    // Not a database at all.
    const QString damaged = File("damaged.sqlite", QByteArray(4096, 'x'));
    CliRun run = Run({"--history", damaged, "write", "goods", "--range", "1-10", "--input", fresh});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count("история не записана"), 1) << run.err.toStdString();
    EXPECT_EQ(m_sim.sim().goods(3).price, "250");
    EXPECT_EQ(ReadAll(damaged), QByteArray(4096, 'x'));

    // A layout of a later program is named and left as it is.
    {
        THistoryDb db;
        QString error;
        ASSERT_TRUE(db.Open(History(), error)) << error.toStdString();
        ASSERT_TRUE(db.Exec("PRAGMA user_version=99", error));
    }
    const QByteArray later = ReadAll(History());
    run = RunH({"write", "goods", "--range", "1-10", "--input", fresh});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.contains("формате версии 99")) << run.err.toStdString();
    EXPECT_EQ(ReadAll(History()), later);
    run = RunH({"history"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("формате версии 99")) << run.err.toStdString();

    // --no-history sends nothing more than the command itself and keeps nothing.
    run = Run({"--no-history", "write", "goods", "--range", "1-10", "--input", fresh});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST_F(HistoryCliTest, AWriteKilledAtAnyPointHasEveryRowThatWentOutAndNamesTheOthersUnsent)
{
    // Paced at 9600 baud a goods item takes about 0.1 s: the program is killed at several points.
    const QString goods = File("goods.csv", GoodsCsv({}, 40));
    for (const int killAt : {1, 17, 33}) {
        SCOPED_TRACE(killAt);
        TestSim paced(9600);
        ASSERT_TRUE(paced.started()) << paced.error().toStdString();
        const QString history = Path(QStringLiteral("killed-%1.sqlite").arg(killAt));
        QProcess cli;
        cli.start(QStringLiteral(KKT_CLI_PATH),
                  {"--settings", File("ProgSett.ini", {}), "--port", paced.portName(), "--speed", "9600", "--timeout",
                   "1000", "--number", "1", "--history", history, "write", "goods", "--range", "1-40", "--input", goods});
        ASSERT_TRUE(QTest::qWaitFor([&] { return paced.sim().goodsCount() >= killAt; }, 20000));
        cli.kill();  // SIGKILL: nothing of the program runs after it
        ASSERT_TRUE(cli.waitForFinished(5000));
        ASSERT_LT(paced.sim().goodsCount(), 40);

        THistoryDb db;
        QString error;
        ASSERT_TRUE(db.Open(history, error, false)) << error.toStdString();
        QList<THistoryRunEntry> runs;
        ASSERT_TRUE(ListRuns(db, {}, runs, error)) << error.toStdString();
        ASSERT_EQ(runs.size(), 1);
        EXPECT_TRUE(runs[0].result.isEmpty());  // listed as cut off
        QList<THistoryRowChange> rows;
        ASSERT_TRUE(RunRows(db, runs[0].id, rows, error)) << error.toStdString();
        // The whole write was on the disk before its first request; each row says whether it went.
        ASSERT_EQ(rows.size(), 40);
        for (const THistoryRowChange& c : rows) {
            const bool held = !paced.sim().memory().goods[c.row - 1].isEmpty();
            // Went out: marked sent. Confirmed: the register holds it.
            EXPECT_TRUE(!held || c.sent) << "item " << c.row << " went out and is not marked sent";
            EXPECT_TRUE(!c.confirmed || held) << "item " << c.row << " is confirmed and the register does not hold it";
        }
        EXPECT_EQ(runs[0].rows, std::count_if(rows.begin(), rows.end(), [](const auto& c) { return c.sent; }));
    }
}

TEST_F(HistoryCliTest, SeveralRegistersEachGetARunAndASilentOneConfirmsNothing)
{
    TestSim second, silent;
    ASSERT_TRUE(second.started() && silent.started());
    SimMemory memory = second.sim().memory();
    memory.serialNumber = 20240002;
    second.sim().setMemory(memory);
    silent.sim().applyFault(QStringLiteral("silence always"));
    QStringList args = Link({"--history", History(), "write", "goods", "--range", "1-3", "--input", File("g.csv", GoodsCsv({}, 3))});
    args[args.indexOf(QStringLiteral("--port")) + 1] =
        QStringList{m_sim.devicePath(), second.devicePath(), silent.devicePath()}.join(u',');
    const CliRun run = RunTool(args);
    EXPECT_EQ(run.status, 3) << run.err.toStdString();

    THistoryDb db;
    QString error;
    ASSERT_TRUE(db.Open(History(), error, false)) << error.toStdString();
    QList<THistoryRunEntry> runs;
    ASSERT_TRUE(ListRuns(db, {}, runs, error));
    ASSERT_EQ(runs.size(), 3) << run.err.toStdString() << run.out.toStdString();
    QMap<QString, THistoryRunEntry> byPort;
    for (const THistoryRunEntry& r : runs)
        byPort[r.port] = r;
    EXPECT_EQ(byPort[m_sim.devicePath()].serial, "20240001");
    EXPECT_EQ(byPort[second.devicePath()].serial, "20240002");
    for (const QString& port : {m_sim.devicePath(), second.devicePath()}) {
        EXPECT_EQ(byPort[port].result, "выполнено");
        EXPECT_EQ(byPort[port].confirmed, 3);
    }
    const THistoryRunEntry failed = byPort[silent.devicePath()];
    EXPECT_TRUE(failed.result.contains("нет ответа")) << failed.result.toStdString();
    EXPECT_EQ(failed.confirmed, 0);
}

TEST_F(HistoryCliTest, AClearedGoodsBaseIsTakenBackFromWhatTheHistoryKnew)
{
    ASSERT_EQ(RunH({"write", "goods", "--range", "1-3", "--input", File("g.csv", GoodsCsv({{2, "5.00"}}, 3))}).status, 0);
    const SimMemory held = m_sim.sim().memory();
    ASSERT_EQ(RunH({"clear-goods", "--yes"}).status, 0);
    ASSERT_EQ(m_sim.sim().goodsCount(), 0);
    const CliRun run = RunH({"undo", "last"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(m_sim.sim().goodsCount(), 3);
    for (int item = 0; item < 3; ++item)
        EXPECT_EQ(m_sim.sim().memory().goods[item], held.goods[item]) << "item " << item + 1;
}

namespace {

// The command letters of the requests the simulator heard, in order ("gTTT": the serial number,
// then three goods items).
QString Letters(KktSimulator& sim)
{
    QString letters;
    for (const QByteArray& request : sim.requests())
        letters += QChar::fromLatin1(request.at(6));
    return letters;
}

}  // namespace

TEST_F(HistoryCliTest, TheHistoryAsksOnceARunAndNothingOfARegisterThatFailedIt)
{
    const QString goods = File("g.csv", GoodsCsv({}, 3));
    const QStringList write{"write", "goods", "--range", "1-3", "--input", goods};
    struct Case {
        const char* fault;
        QString withHistory;  // what the register hears with the history on
    };
    // A working register: the one question, then the write as it is without the history. A silent
    // one: one request, one time-out. A busy one: ten requests. Cut after the second item: the
    // write's own requests as without the history.
    for (const Case& c : {Case{"clear", "gTTT"}, Case{"silence always", "g"}, Case{"repeat 21 100", "gggggggggg"},
                          Case{"error T 2 77", "gTT"}}) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(m_sim.sim().applyFault("clear"));
        ASSERT_TRUE(m_sim.sim().applyFault(c.fault));
        m_sim.sim().clearRequests();
        const CliRun off = Run(QStringList{"--no-history"} + write);
        const QString plain = Letters(m_sim.sim());

        ASSERT_TRUE(m_sim.sim().applyFault("clear"));
        ASSERT_TRUE(m_sim.sim().applyFault(c.fault));
        m_sim.sim().clearRequests();
        const CliRun on = RunH(write);
        EXPECT_EQ(Letters(m_sim.sim()), c.withHistory);
        // The same failure, in the same words, as without the history.
        EXPECT_EQ(on.status, off.status);
        EXPECT_EQ(on.err, off.err);
        if (c.withHistory.startsWith(QStringLiteral("gT"))) {
            EXPECT_EQ(QStringLiteral("g") + plain, c.withHistory);
        }
    }
    // A whole read asks the registration data itself: nothing more is asked, and its run names the register.
    m_sim.sim().applyFault("clear");
    m_sim.sim().clearRequests();
    ASSERT_EQ(RunH({"backup", Path("all.xlsx")}).status, 0);
    EXPECT_EQ(Letters(m_sim.sim()).count(u'g'), 1) << Letters(m_sim.sim()).left(8).toStdString();
    EXPECT_TRUE(RunH({"history", "--limit", "1"}).out.contains("зав. № 20240001"));
}

TEST_F(HistoryCliTest, UndoPutsBackOnlyRowsThatStillHoldWhatTheRunWroteUnlessForced)
{
    ASSERT_EQ(RunH({"write", "goods", "--range", "1-4", "--input", File("a.csv", GoodsCsv({}, 4))}).status, 0);
    const SimMemory first = m_sim.sim().memory();
    const QMap<int, QString> raised{{1, "2.00"}, {2, "2.00"}, {3, "2.00"}, {4, "2.00"}};
    ASSERT_EQ(RunH({"write", "goods", "--range", "1-4", "--input", File("b.csv", GoodsCsv(raised, 4))}).status, 0);
    const QString raise = NewestRun();
    // Item 2 changed again by a later run of this program, item 3 by something else behind its back.
    ASSERT_EQ(RunH({"write", "goods", "--range", "2-2", "--input", File("c.csv", GoodsCsv({{2, "7.00"}}, 4))}).status, 0);
    KktGoodsItem elsewhere = m_sim.sim().goods(3);
    elsewhere.price = "900";
    m_sim.sim().setGoods(3, elsewhere);

    // Against the history alone only the later run shows.
    CliRun run = RunH({"undo", raise, "--dry-run", "--quick"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Будет записано записей: 3.")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("--quick")) << run.err.toStdString();

    // Against the register: both, each with the three values; nothing is written by a dry run.
    run = RunH({"undo", raise, "--dry-run"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 6) << run.out.toStdString();
    // Now as the register gives it (a decimal comma), back as the history keeps it.
    EXPECT_TRUE(lines[0].contains("1: Товар 1 |") && lines[0].contains("2,00") && lines[0].contains("→ Товар 1 |") &&
                lines[0].contains("1.00"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[2].contains(" 2: изменена после прогона") && lines[2].contains("до прогона Товар 2 |  |  | 1.00") &&
                lines[2].contains("прогон записал Товар 2 |  |  | 2.00") && lines[2].contains("сейчас Товар 2 |") &&
                lines[2].contains("7,00"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains(" 3: изменена после прогона") && lines[3].contains("9,00")) << lines[3].toStdString();
    EXPECT_TRUE(run.out.contains("Будет записано записей: 2.")) << run.out.toStdString();
    EXPECT_EQ(m_sim.sim().goods(1).price, "200");

    run = RunH({"undo", raise});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(m_sim.sim().goods(1).price, "100");
    EXPECT_EQ(m_sim.sim().goods(2).price, "700");
    EXPECT_EQ(m_sim.sim().goods(3).price, "900");
    EXPECT_EQ(m_sim.sim().goods(4).price, "100");
    EXPECT_EQ(run.err.count("оставлена:"), 2) << run.err.toStdString();

    // Said so, all of them go back; and that undo is taken back in turn, the same way.
    run = RunH({"undo", raise, "--force"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(m_sim.sim().memory().goods, first.goods);
    const QString forced = NewestRun();
    run = RunH({"undo", forced});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(m_sim.sim().goods(2).price, "700");
    EXPECT_EQ(m_sim.sim().goods(3).price, "900");
}

TEST_F(HistoryCliTest, ARowCutOffMidWriteIsUnknownAndNeverWrittenBackBlindly)
{
    // Paced at 9600 baud a goods item takes about 0.1 s: the second write is killed in the middle.
    TestSim paced(9600);
    ASSERT_TRUE(paced.started()) << paced.error().toStdString();
    const QStringList link{"--settings", File("ProgSett.ini", {}), "--port", paced.portName(), "--speed", "9600",
                           "--timeout", "1000", "--number", "1", "--history", History()};
    constexpr int kItems = 12;
    const auto prices = [](const QString& price) {
        QMap<int, QString> all;
        for (int item = 1; item <= kItems; ++item)
            all[item] = price;
        return all;
    };
    const QStringList range{"write", "goods", "--range", QStringLiteral("1-%1").arg(kItems), "--input"};
    ASSERT_EQ(RunTool(link + range + QStringList{File("a.csv", GoodsCsv(prices("1.00"), kItems))}).status, 0);
    QProcess cli;
    cli.start(QStringLiteral(KKT_CLI_PATH), link + range + QStringList{File("b.csv", GoodsCsv(prices("2.00"), kItems))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return paced.sim().goods(kItems / 2).price == "200"; }, 20000));
    cli.kill();
    ASSERT_TRUE(cli.waitForFinished(5000));
    const QString cut = NewestRun();
    // The answer to its last request (72 bytes, 75 ms at 9600 baud) ends on the line before the next run.
    QTest::qWait(200);
    const CliRun third = RunTool(link + range + QStringList{File("c.csv", GoodsCsv(prices("3.00"), kItems))});
    ASSERT_EQ(third.status, 0) << third.err.toStdString();
    const QString later = NewestRun();

    THistoryDb db;
    QString error;
    ASSERT_TRUE(db.Open(History(), error, false)) << error.toStdString();
    QList<THistoryRowChange> rows;
    ASSERT_TRUE(RunRows(db, cut.toLongLong(), rows, error)) << error.toStdString();
    QSet<int> unconfirmed;
    for (const THistoryRowChange& c : rows)
        if (!c.confirmed)
            unconfirmed.insert(c.row);
    ASSERT_FALSE(unconfirmed.isEmpty());

    // The later run does not know what the cut-off rows held before it, and its undo says so and
    // leaves them; every other row goes back to what the register held before the later run.
    const CliRun run = RunTool(link + QStringList{"undo", later});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count("что было до записи, не известно"), unconfirmed.size()) << run.err.toStdString();
    for (int item = 1; item <= kItems; ++item) {
        const QString price = paced.sim().goods(item).price;
        if (unconfirmed.contains(item))
            EXPECT_EQ(price, "300") << "item " << item;
        else
            EXPECT_EQ(price, item < kItems / 2 ? "200" : "100") << "item " << item;
    }
}

TEST_F(HistoryCliTest, SixtyFourRegistersThreadsAndASecondProgramRecordIntoOneFileAtOnce)
{
    // A second kkt-cli writing 20 goods at 9600 baud (about 2 s) all the while: the threads start
    // once its first item is in.
    TestSim paced(9600);
    ASSERT_TRUE(paced.started()) << paced.error().toStdString();
    const QString goods = File("goods.csv", GoodsCsv({}, 20));
    QProcess cli;
    cli.start(QStringLiteral(KKT_CLI_PATH),
              {"--settings", File("ProgSett.ini", {}), "--port", paced.portName(), "--speed", "9600", "--timeout", "1000",
               "--number", "1", "--history", History(), "write", "goods", "--range", "1-20", "--input", goods});
    ASSERT_TRUE(QTest::qWaitFor([&] { return paced.sim().goodsCount() >= 1; }, 20000));
    constexpr int kThreads = 64;
    constexpr int kRows = 30;
    QString problems;
    std::mutex told;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            THistoryRun run(History(), {QStringLiteral("COM%1").arg(t + 1), QString::number(20250000 + t), history_kind::Write, kHistoryFromCli},
                            [&](const QString& text) {
                                std::lock_guard lock(told);
                                problems += text + u'\n';
                            });
            for (int row = 1; row <= kRows; ++row) {
                run.Sending(TableId::Goods, row, {QStringLiteral("Товар %1").arg(row), "", "", "1.00", "1", ""});
                run.Confirmed(TableId::Goods, row);
            }
            run.Finish({});
        });
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QString cliErr = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 0) << cliErr.toStdString();
    EXPECT_FALSE(cliErr.contains("история")) << cliErr.toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();

    THistoryDb db;
    QString error;
    ASSERT_TRUE(db.Open(History(), error, false)) << error.toStdString();
    QList<THistoryRunEntry> runs;
    ASSERT_TRUE(ListRuns(db, {}, runs, error)) << error.toStdString();
    ASSERT_EQ(runs.size(), kThreads + 1);
    for (const THistoryRunEntry& r : runs) {
        SCOPED_TRACE(r.port.toStdString());
        EXPECT_EQ(r.result, "выполнено");
        EXPECT_FALSE(r.incomplete);
        EXPECT_EQ(r.confirmed, r.port == paced.portName() ? 20 : kRows);
    }
}

TEST_F(HistoryCliTest, AClearSaysWhatItCannotGiveBackAndReadsItFirstWhenAsked)
{
    // Items 1-3 written through the program; 4 and 5 put there by something else.
    ASSERT_EQ(RunH({"write", "goods", "--range", "1-3", "--input", File("g.csv", GoodsCsv({{2, "5.00"}}, 3))}).status, 0);
    for (int item : {4, 5}) {
        KktGoodsItem other = m_sim.sim().goods(1);
        other.name = QStringLiteral("Чужой %1").arg(item);
        m_sim.sim().setGoods(item, other);
    }
    const SimMemory held = m_sim.sim().memory();
    CliRun run = RunH({"clear-goods", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("отменой не вернуть товаров: 5997")) << run.err.toStdString();

    // Again with a history that knows nothing of this register: read first, it can all be taken back.
    m_sim.sim().setMemory(held);
    const QStringList fresh{"--history", Path("fresh.sqlite")};
    run = Run(fresh + QStringList{"clear-goods", "--yes", "--read-first"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("отменой не вернуть")) << run.err.toStdString();
    ASSERT_EQ(m_sim.sim().goodsCount(), 0);
    run = Run(fresh + QStringList{"undo", "last"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(m_sim.sim().memory().goods, held.goods);
}

TEST_F(HistoryCliTest, ARowRefusedByItsCheckBeforeSendingIsNoPartOfTheRun)
{
    TGridData sections = InitGrid(TableId::Sections);
    sections.SetCell(1, 1, QStringLiteral("Хлеб"));
    sections.SetCell(1, 2, QStringLiteral("Молоко"));
    sections.SetCell(2, 2, QStringLiteral("нет такого типа"));
    KktLink link;
    const std::unique_ptr<THistoryRun> run =
        StartHistoryRun(History(), link, m_sim.linkArgs(), history_kind::Write, kHistoryFromCli, {});
    ASSERT_TRUE(run);
    TRunHooks hooks;
    hooks.journal = run.get();
    const TRunResult r = WriteTableRows(TableId::Sections, sections, {1, 2}, link, m_sim.linkArgs(), hooks);
    ASSERT_FALSE(r.ok());
    run->Finish(r.message);

    THistoryDb db;
    QString error;
    ASSERT_TRUE(db.Open(History(), error, false)) << error.toStdString();
    QList<THistoryRowChange> rows;
    ASSERT_TRUE(RunRows(db, run->Id(), rows, error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 1);  // section 2 never went out: nothing says it may have changed
    EXPECT_EQ(rows[0].row, 1);
    EXPECT_TRUE(rows[0].confirmed);

    // Refused as the first row: nothing at all goes out, not even the serial-number question.
    const int before = m_sim.sim().requestCount();
    const std::unique_ptr<THistoryRun> second =
        StartHistoryRun(History(), link, m_sim.linkArgs(), history_kind::Write, kHistoryFromCli, {});
    hooks.journal = second.get();
    EXPECT_FALSE(WriteTableRows(TableId::Sections, sections, {2}, link, m_sim.linkArgs(), hooks).ok());
    EXPECT_EQ(m_sim.sim().requestCount(), before);
}

TEST_F(HistoryCliTest, AnOpenWindowShowsWhatKktCliDidWithItsRegisterAndReadsWhatItCannotKnow)
{
    ASSERT_EQ(RunH({"write", "goods", "--range", "1-3", "--input", File("g.csv", GoodsCsv({}, 3))}).status, 0);
    // The window holds the three items as written; the user has changed item 2 and not written it.
    TKktRegister window;
    TGridData& goods = window.Grid(TableId::Goods);
    for (int item = 1; item <= 3; ++item) {
        ApplyGoodsItem(goods, item, m_sim.sim().goods(item));
        window.Known(TableId::Goods).Remember(goods, item);
    }
    goods.SetCell(4, 2, QStringLiteral("77.00"));
    window.Known(TableId::Goods).Update(goods, 2);
    TElsewhereWatch watch;
    watch.Start(History());
    EXPECT_TRUE(watch.Look(m_sim.portName(), window).Empty());  // the write before the window is its past

    // kkt-cli, a program of its own, writes new prices; item 3's request gets an error answer, so its
    // fate is unknown.
    ASSERT_TRUE(m_sim.sim().applyFault("error T 3 77"));
    QProcess cli;
    cli.start(QStringLiteral(KKT_CLI_PATH),
              Link({"--history", History(), "write", "goods", "--range", "1-3", "--input",
                    File("p.csv", GoodsCsv({{1, "11.00"}, {2, "12.00"}, {3, "13.00"}}, 3))}));
    ASSERT_TRUE(cli.waitForFinished(20000));
    ASSERT_NE(cli.exitCode(), 0);
    TElsewhere found = watch.Look(m_sim.portName(), window);
    ASSERT_EQ(found.runs.size(), 1);
    EXPECT_EQ(found.rows, 2);
    EXPECT_EQ(goods.Cell(4, 1), QStringLiteral("11.00"));
    EXPECT_FALSE(window.Known(TableId::Goods).IsMarked(1));
    EXPECT_EQ(goods.Cell(4, 2), QStringLiteral("77.00"));  // the user's edit stays, marked against 12.00
    EXPECT_TRUE(window.Known(TableId::Goods).IsMarked(2));
    ASSERT_EQ(found.unknown.size(), 1);
    EXPECT_EQ(PartRowsText(found.unknown), QStringLiteral("Предмет расчета: 3"));
    EXPECT_TRUE(watch.Look(m_sim.portName(), window).Empty());  // each run is looked at once

    // The read brings what the register holds into the grid.
    ASSERT_TRUE(m_sim.sim().applyFault("clear"));
    KktLink link;
    ASSERT_TRUE(ReadRowsInto(window, found.unknown, link, m_sim.linkArgs(), {}).ok());
    EXPECT_EQ(goods.Cell(1, 3), m_sim.sim().goods(3).name);
    EXPECT_TRUE(window.Known(TableId::Goods).IsKnown(3));
    EXPECT_FALSE(window.Known(TableId::Goods).IsMarked(3));
}
