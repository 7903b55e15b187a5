/*
 * Drives backup, restore, read and write against simulated registers to check that a workbook copy
 * goes round intact: a sample written to one register, backed up and restored into a fresh one
 * gives byte-equal saved states and the same book cells. FillSample fills each table and every
 * module row through the grids, WriteSample sends that sample with the whole-register writer, and
 * RunOn points a command at a second or third simulator by its device path. Further tests cover
 * dry runs and --tables, books that are refused and must change nothing, a register that stops
 * answering during a backup, a stop in the middle of the module part, and progress reported part
 * by part.
 */
#include "clirun.h"

#include "cli/registerfiles.h"
#include "module/gsmgrid.h"
#include "files/workbook.h"
#include "files/xlsxreader.h"
#include "sim/simstate.h"
#include "whole/wholerun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Every table filled as a user would fill it, every module parameter set.
void FillSample(TKktRegister& g)
{
    // Six operators; odd ones get a cashier tax number and even ones leave it empty, so both
    // filled and blank optional cells go through the copy.
    for (int n = 1; n <= 6; ++n) {
        TGridData& ops = g.Grid(TableId::Operators);
        ops.SetCell(1, n, QStringLiteral("Кассир %1").arg(n));
        // Names hold a comma and double quotes, so quoting has to survive the book and CSV
        // formats.
        ops.SetCell(2, n, QStringLiteral("Иванов, И. \"%1\"").arg(n));
        ops.SetCell(3, n, QString::number(n * 11));
        ops.SetCell(4, n, n % 2 ? QStringLiteral("77280123456%1").arg(n) : QString());
    }
    TGridData& goods = g.Grid(TableId::Goods);
    // Forty goods: every third one (n % 3 == 0) gets kMarked, the price uses a decimal comma with
    // two padded digits (n = 3 gives "21,03"), and the section cycles 1 to 8 through n % 8 + 1.
    for (int n = 1; n <= 40; ++n) {
        goods.SetCell(1, n, QStringLiteral("Товар №%1, \"сорт\"").arg(n));
        goods.SetCell(2, n, QString::number(4600000000000LL + n));
        goods.SetCell(3, n, n % 3 ? QString() : kMarked);
        goods.SetCell(4, n, QStringLiteral("%1,%2").arg(n * 7).arg(n % 10, 2, 10, QLatin1Char('0')));
        goods.SetCell(5, n, QString::number(n % 8 + 1));
        goods.SetCell(6, n, QStringLiteral("%1,500").arg(n));
    }
    TGridData& sections = g.Grid(TableId::Sections);
    for (int n = 1; n <= 4; ++n) {
        sections.SetCell(1, n, QStringLiteral("Секция %1").arg(n));
        sections.SetCell(2, n, SectionTypes()[n]);
        sections.SetCell(3, n, VatRates()[n]);
        sections.SetCell(4, n, TaxSystems()[n]);
    }
    for (int n = 1; n <= 21; n += 4)
        g.Grid(TableId::Cliche).SetCell(1, n, QStringLiteral("Строка клише %1").arg(n));
    TGridData& agents = g.Grid(TableId::Agents);
    for (int n = 1; n <= 3; ++n) {
        // Agent row n gets sign choice n - 1, and ChooseAgentSign is given the register's locks;
        // fields it leaves as kNotUsed are skipped, so only the open fields get values.
        ChooseAgentSign(agents, g.locks, n, n - 1);
        for (int c = kAgentFirstField; c <= kAgentLastField; ++c) {
            if (agents.Cell(c, n) == kNotUsed)
                continue;
            if (IsAgentPhoneColumn(c))
                agents.SetCell(c, n, QStringLiteral("+7495123456%1").arg(c % 10));
            else if (IsAgentInnColumn(c))
                agents.SetCell(c, n, QStringLiteral("770123456%1").arg(n));
            else
                agents.SetCell(c, n, QStringLiteral("ООО \"Агент %1\"").arg(n));
        }
    }
    g.Grid(TableId::Enterprises).SetCell(1, 1, QStringLiteral("ООО \"Ромашка\""));
    g.Grid(TableId::Enterprises).SetCell(2, 1, QStringLiteral("7701234567"));
    g.Grid(TableId::Stations).SetCell(1, 2, QStringLiteral("Касса 2"));
    // One value per module row, where row r takes module[r - 1].
    const QStringList module{"10.0.0.15", "7777", "10.0.0.1", "internet", "wifi-net", "secret", "WI-FI"};
    for (int r = 1; r <= gsm::kRows; ++r)
        g.Grid(TableId::Module).SetCell(1, r, module[r - 1]);
}

QByteArray StateOf(const KktSimulator& sim, const QString& path)
{
    QString error;
    // The state is saved to a file and its bytes are read back, so two simulators can be compared
    // by byte equality.
    EXPECT_TRUE(SaveSimState(sim, path, &error)) << error.toStdString();
    return ReadAll(path);
}

// Every sheet of the book but the one describing the copy, as text cells.
QHash<QString, QList<QStringList>> BookCells(const QString& fileName)
{
    QList<TSheetWanted> wanted;
    // Each table sheet is asked for with room for 7000 rows and 13 columns; the module and
    // registration sheets get smaller bounds.
    for (int i = 0; i < kTableCount; ++i)
        wanted.append({TableDef(TableId(i)).caption, 7000, 13});
    wanted.append({TableDef(TableId::Module).caption, 20, 3});
    wanted.append({kRegistrationSheet, 50, 3});
    const TWorkbookRead book = ReadXlsxSheets(fileName, wanted);
    EXPECT_EQ(book.status, SheetStatus::Read) << book.error.toStdString();
    QHash<QString, QList<QStringList>> cells;
    for (auto it = book.sheets.begin(); it != book.sheets.end(); ++it)
        for (int r = 1; r <= it.value().lastRow(); ++r) {
            QStringList row;
            for (int c = 1; c <= 13; ++c)
                row.append(it.value().cell(r, c));
            cells[it.key()].append(row);
        }
    return cells;
}

bool SameLocks(const TAgentLocks& a, const TAgentLocks& b)
{
    // Every lock cell of the two sets is compared, and the first difference returns false.
    for (int c = 0; c < TAgentLocks::kCols; ++c)
        for (int r = 0; r < TAgentLocks::kRows; ++r)
            if (a.LockedAgentCells[c][r] != b.LockedAgentCells[c][r])
                return false;
    return true;
}

class CopyTest : public CliSimTest {
protected:
    // The command against `sim` by its device path: a later simulator publishes its name elsewhere.
    CliRun RunOn(TestSim& sim, const QStringList& words)
    {
        QStringList args = Link(words);
        // Only the value after --port is replaced; the settings file and the other link options
        // stay as Link built them.
        args[args.indexOf(QStringLiteral("--port")) + 1] = sim.devicePath();
        return RunTool(args);
    }
    // The first register holds the sample as the tool writes it: every entry of every table.
    void WriteSample()
    {
        FillSample(m_sample);
        // This WriteAll is the whole-register writer that takes the link, not the file helper with
        // the same name; a failure stops the test with its message.
        const TWholeResult r = WriteAll(m_link, m_sim.linkArgs(), m_sample, {});
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
    }

    KktLink m_link;
    TKktRegister m_sample;
};

}  // namespace

TEST_F(CopyTest, BackupRestoredIntoAnEmptyRegisterGivesTheSameBytesAndTheSameBook)
{
    WriteSample();
    const QString first = Path("first.xlsx");
    const CliRun backup = Run({"backup", first});
    ASSERT_EQ(backup.status, 0) << backup.err.toStdString();

    // The book loads back into the very grids and locks that a read of the register gives.
    TKktRegister held;
    // held is what a direct read of the first register returns, and it is the reference the loaded
    // book is checked against.
    ASSERT_TRUE(ReadAll(m_link, m_sim.linkArgs(), held, nullptr, {}).ok());
    TKktRegister loaded;
    const TWorkbookLoad load = LoadWorkbook(first, loaded);
    ASSERT_TRUE(load.ok()) << load.error.toStdString();
    // Every cell of every table, row 0 included, must match; on failure the message names the
    // table and the column,row of the cell.
    for (int i = 0; i < kTableCount; ++i)
        for (int r = 0; r < loaded.grids[size_t(i)].RowCount(); ++r)
            for (int c = 0; c < loaded.grids[size_t(i)].ColCount(); ++c)
                ASSERT_EQ(loaded.grids[size_t(i)].Cell(c, r), held.grids[size_t(i)].Cell(c, r))
                    << TableDef(i).caption.toStdString() << " " << c << "," << r;
    EXPECT_TRUE(SameLocks(loaded.locks, held.locks));
    // The locks must match both the register read back and the sample, so the agent locks survive
    // the write, the read and the book.
    EXPECT_TRUE(SameLocks(loaded.locks, m_sample.locks));
    for (int r = 1; r <= gsm::kRows; ++r)
        EXPECT_EQ(loaded.Grid(TableId::Module).Cell(1, r), m_sample.Grid(TableId::Module).Cell(1, r));

    TestSim second;
    const CliRun restore = RunOn(second, {"restore", first});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
    // Equal saved states mean that the restore into an empty register reproduced the first
    // register's contents.
    EXPECT_EQ(StateOf(second.sim(), Path("second.json")), StateOf(m_sim.sim(), Path("first.json")));
    // No request of the second register may have 'x' or 'c' at byte 6; the hex dump shows any
    // request that does.
    for (const QByteArray& request : second.sim().requests())
        EXPECT_FALSE(request.size() > 6 && (request[6] == 'x' || request[6] == 'c')) << request.toHex().toStdString();

    const QString again = Path("again.xlsx");
    ASSERT_EQ(RunOn(second, {"backup", again}).status, 0);
    // A backup of the restored register must hold the same cells as the first book.
    EXPECT_EQ(BookCells(again), BookCells(first));

    // One table's sheet alone, and a dry run that finds nothing to change.
    const QString ops = Path("ops.xlsx");
    // A single table read into its own book must write into a third, empty register.
    ASSERT_EQ(RunOn(m_sim, {"read", "operators", "--output", ops}).status, 0);
    TestSim third;
    ASSERT_EQ(RunOn(third, {"write", "operators", "--input", ops}).status, 0);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(third.sim().param(0, uint8_t(n), 1), m_sample.Grid(TableId::Operators).Cell(2, n));
    const CliRun dry = RunOn(second, {"restore", first, "--dry-run", "--tables", "operators,module"});
    EXPECT_EQ(dry.status, 0) << dry.err.toStdString();
    // The second register already matches the book, so both named parts report no change.
    EXPECT_EQ(dry.out, "operators: без изменений\nmodule: без изменений\n");
}

TEST_F(CopyTest, AModuleNeverProgrammedRestoresAsItWasRead)
{
    // An empty register's device type reads as "неизвестное устройство"; its copy must load and
    // write back the empty code it was read from.
    TKktRegister empty;
    TRegisterParts module;
    module.Add(TableId::Module);
    ASSERT_TRUE(ReadAll(m_link, m_sim.linkArgs(), empty, nullptr, {}, module).ok());
    ASSERT_EQ(empty.Grid(TableId::Module).Cell(1, gsm::DeviceRow), QStringLiteral("неизвестное устройство"));
    const QString book = Path("empty.xlsx");
    // The returned string is empty on success, which is what the test asserts.
    ASSERT_EQ(SaveWorkbook(book, empty, module, nullptr, DescribeCopy(m_sim.linkArgs(), nullptr)), QString());

    TestSim second;
    // The second register starts with a value at (5, 7, 0), so the restore has to clear it and
    // cannot just leave it alone.
    second.sim().setParam(5, 7, 0, QStringLiteral("1"));
    const CliRun restore = RunOn(second, {"restore", book});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
    EXPECT_EQ(second.sim().param(5, 7, 0), QString());
}

TEST_F(CopyTest, DryRunNamesTheEntriesAndTablesLimitTheRestore)
{
    WriteSample();
    const QString book = Path("book.xlsx");
    ASSERT_EQ(Run({"backup", book}).status, 0);
    TestSim second;
    // Requests made before this point are left out of the read-only check below.
    const int before = second.sim().requestCount();
    const CliRun dry = RunOn(second, {"restore", book, "--dry-run", "--tables", "operators,stations,module"});
    ASSERT_EQ(dry.status, 0) << dry.err.toStdString();
    // Only the named parts are listed: all six operators, station 2 and all seven module
    // parameters, since the second register starts empty.
    EXPECT_EQ(dry.out, "operators: изменятся 6: 1, 2, 3, 4, 5, 6\n"
                       "stations: изменятся 1: 2.    Станция #2\n"
                       "module: изменятся 7: IP сервера, Порт сервера, DNS сервера, APN GSM, APN WI-FI, "
                       "Пароль WI-FI, Тип устройства\n");
    // Reads only: every table command of the run in mode "read".
    int tableCommands = 0;
    for (const QByteArray& request : second.sim().requests().mid(before)) {
        // A request longer than 8 bytes with one of p, T or a at byte 6 counts as a table command,
        // and its byte 8 must be KKT_READ.
        if (request.size() > 8 && QByteArray("pTa").contains(request[6])) {
            EXPECT_EQ(request[8], char(KKT_READ)) << request.toHex().toStdString();
            ++tableCommands;
        }
    }
    // At least one table command is required, so the check cannot pass with an empty loop.
    EXPECT_GT(tableCommands, 0);

    const CliRun some = RunOn(second, {"restore", book, "--tables", "operators"});
    ASSERT_EQ(some.status, 0) << some.err.toStdString();
    EXPECT_EQ(second.sim().param(0, 3, 1), m_sample.Grid(TableId::Operators).Cell(2, 3));
    // A restore limited to operators leaves the goods and the module of the second register
    // untouched.
    EXPECT_EQ(second.sim().goodsCount(), 0);
    EXPECT_EQ(second.sim().param(5, 1, 0), "");

    const CliRun unknown = RunOn(second, {"restore", book, "--tables", "operators,kassa"});
    // An unknown table name ends the run with status 2, and the error names that table.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains("kassa")) << unknown.err.toStdString();
}

TEST_F(CopyTest, BadBooksChangeNothing)
{
    WriteSample();
    const QByteArray state = StateOf(m_sim.sim(), Path("before.json"));
    // Each refusal must exit with status 2, mention the expected text and leave the saved state
    // byte-equal to the state taken before.
    const auto refused = [&](const QString& file, const QString& expected) {
        SCOPED_TRACE(expected.toStdString());
        const CliRun r = Run({"restore", file});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(expected)) << r.err.toStdString();
        EXPECT_EQ(StateOf(m_sim.sim(), Path("after.json")), state);
    };
    // A CSV file named .xlsx is not a zip archive, so the book cannot be opened.
    refused(File("text.xlsx", "Опер. №,Должность\n1,Кассир\n"), "не является zip-архивом");

    const QString good = Path("good.xlsx");
    ASSERT_EQ(Run({"backup", good}).status, 0);
    QByteArray bytes = ReadAll(good);
    // The first half of a real backup is a cut-off archive that cannot be read as a book.
    WriteAll(Path("cut.xlsx"), bytes.left(bytes.size() / 2));
    refused(Path("cut.xlsx"), "Не удалось прочитать книгу");

    TKktRegister grids;
    const QString none = Path("none.xlsx");
    // With no parts chosen, the book has only the copy sheet and no table sheet.
    ASSERT_EQ(SaveWorkbook(none, grids, {}, nullptr, {}), "");
    refused(none, "нет ни одного листа таблиц ККТ (листы: Копия)");

    // A cell the grid would not take, in the last sheet: nothing of the sheets before it is written.
    FillSample(grids);
    grids.Grid(TableId::Module).SetCell(1, gsm::PortRow, "77x7");
    // The operator password "12a" is in grid row 2 and shows up as sheet row 3, one below the
    // header, as the expected message shows.
    grids.Grid(TableId::Operators).SetCell(3, 2, "12a");
    const QString bad = Path("bad.xlsx");
    ASSERT_EQ(SaveWorkbook(bad, grids, TRegisterParts::All(), nullptr, {}), "");
    refused(bad, "лист \"Операторы\", строка 3: столбец \"Пароль\"");
    // With the operator cell fixed, the module port "77x7" on the later sheet is the failure left
    // to report.
    grids.Grid(TableId::Operators).SetCell(3, 2, "12");
    // Saved over, a book keeps the permissions it had: 0660, which no new file gets by itself.
    const QFileDevice::Permissions kept = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    const QFileDevice::Permissions modeBits = kept | QFile::ExeOwner | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(bad, kept));
    ASSERT_EQ(SaveWorkbook(bad, grids, TRegisterParts::All(), nullptr, {}), "");
    // modeBits keeps only the nine read, write and execute bits, so other flags that Qt reports do
    // not affect the comparison.
    EXPECT_EQ(QFile::permissions(bad) & modeBits, kept);
    refused(bad, "лист \"Параметры GSM\", строка 3");
}

TEST_F(CopyTest, ARegisterThatStopsAnsweringLeavesNoBook)
{
    WriteSample();
    // The injected fault makes the backup fail: status 1, an error naming goods item 3000 and its
    // table, and no book file.
    ASSERT_TRUE(m_sim.sim().applyFault("error T 3000 2"));
    const QString book = Path("copy.xlsx");
    const CliRun backup = Run({"backup", book});
    EXPECT_EQ(backup.status, 1);
    EXPECT_TRUE(backup.err.contains("Товар номер 3000")) << backup.err.toStdString();
    EXPECT_TRUE(backup.err.contains("Таблица \"Предмет расчета\"")) << backup.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(book));
    // No other file starting with "copy" may be left in the folder after the failed backup.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"copy*"}, QDir::Files), QStringList());

    ASSERT_TRUE(m_sim.sim().applyFault("clear"));
    // With the fault cleared, a register that never answers must also end with status 1 and leave
    // no book.
    ASSERT_TRUE(m_sim.sim().applyFault("silence always"));
    const CliRun silent = Run({"backup", book});
    EXPECT_EQ(silent.status, 1);
    EXPECT_FALSE(QFileInfo::exists(book));
}

TEST_F(CopyTest, StoppingDuringTheModulePartStopsThereAsInATable)
{
    WriteSample();
    TKktRegister held;
    QString part;
    int moduleRows = 0;
    TWholeHooks hooks;
    hooks.progress = [&part](const TWholeProgress& p) { part = p.part; };
    hooks.partHooks = [&moduleRows](TableId id) {
        TRunHooks h;
        if (id == TableId::Module)
            h.entryDone = [&moduleRows](int) { ++moduleRows; };
        return h;
    };
    // The stop is asked for once the module part has finished two rows, so the read ends after 2
    // of 7 entries.
    hooks.aborted = [&] { return part == TableDef(TableId::Module).caption && moduleRows == 2; };
    const TWholeResult r = ReadAll(m_link, m_sim.linkArgs(), held, nullptr, hooks);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.part, TableDef(TableId::Module).caption);
    EXPECT_EQ(r.message, QStringLiteral("Внимание!\r\nЧтение прервано.\r\nПрочитано записей: 2 из 7.\r\n"
                                        "Таблица \"Параметры GSM\"."));
    // The rows before the stop were read; none after it.
    EXPECT_EQ(held.Grid(TableId::Module).Cell(1, 2), m_sample.Grid(TableId::Module).Cell(1, 2));
    // Row 3 was never read, so it stays empty in held.
    EXPECT_EQ(held.Grid(TableId::Module).Cell(1, 3), QString());

    // Writing stops there as well, and the rest of the register's module is left as it was.
    part.clear();
    moduleRows = 0;
    TKktRegister changed;
    // Rows before DeviceRow get "x1", "x2" and so on, and DeviceRow gets GSM, so every module row
    // differs from the sample.
    for (int row = 1; row < gsm::DeviceRow; ++row)
        changed.Grid(TableId::Module).SetCell(1, row, QStringLiteral("x%1").arg(row));
    changed.Grid(TableId::Module).SetCell(1, gsm::DeviceRow, QStringLiteral("GSM"));
    TRegisterParts module;
    module.Add(TableId::Module);
    const TWholeResult w = WriteAll(m_link, m_sim.linkArgs(), changed, hooks, module);
    EXPECT_TRUE(w.aborted);
    // Row 2 was written before the stop, and row 3 still holds the sample's value.
    EXPECT_EQ(m_sim.sim().param(5, 2, 0), QStringLiteral("x2"));
    EXPECT_EQ(m_sim.sim().param(5, 3, 0), m_sample.Grid(TableId::Module).Cell(1, 3));
}

TEST_F(CopyTest, TheWholeRunsProgressGoesPartByPartInTabOrderToAHundred)
{
    WriteSample();
    std::vector<TWholeProgress> seen;
    TWholeHooks hooks;
    hooks.progress = [&seen](const TWholeProgress& p) { seen.push_back(p); };
    TKktRegister held;
    RegistrationData registration;
    ASSERT_TRUE(ReadAll(m_link, m_sim.linkArgs(), held, &registration, hooks).ok());
    ASSERT_FALSE(seen.empty());
    QStringList parts;
    for (size_t i = 0; i < seen.size(); ++i) {
        // Consecutive reports of the same part merge into one entry, which gives the order of the
        // parts; the percent may never go down.
        if (parts.isEmpty() || parts.last() != seen[i].part)
            parts << seen[i].part;
        if (i > 0)
            EXPECT_GE(seen[i].percent, seen[i - 1].percent) << i;
    }
    // Registration comes first, then each table in TableId order up to kPartCount.
    QStringList expected{kRegistrationPartCaption};
    for (int t = 0; t < kPartCount; ++t)
        expected << TableDef(TableId(t)).caption;
    EXPECT_EQ(parts, expected);
    // No time is guessed before anything is done; from then on there is an estimate.
    EXPECT_EQ(seen.front().secondsLeft, -1);
    EXPECT_GE(seen.back().secondsLeft, 0);
    EXPECT_EQ(seen.back().percent, 100);
    // The goods dominate the line time, and so the share: most of the run is spent there.
    const auto goods = std::find_if(seen.begin(), seen.end(),
                                    [](const TWholeProgress& p) { return p.part == TableDef(TableId::Goods).caption; });
    ASSERT_NE(goods, seen.end());
    // goods points to the first report of the goods part; a percent below 10 there means the parts
    // before goods took less than a tenth of the run.
    EXPECT_LT(goods->percent, 10);
}
