/*
 * Tests the module table's GSM and Wi-Fi rows without a window: key filtering per row through
 * GsmKeyAllowed, the grid model's edit flags, the device type mapping between text and code, and
 * WriteGsmParams/ReadGsmParams against a register built on Table5Port. Register shares one state
 * between the test and every port the link opens. A test can therefore read stored slots, make
 * rows silent and count requests. Progress is checked as the percents the frame's bar would show.
 */
#include "module/gsmgrid.h"
#include "module/gsmtransfer.h"
#include "table5port.h"
#include "tables/keydigits.h"

#include <gtest/gtest.h>

namespace {

const QChar kBackspace(keycode::Backspace);

// Types `text` key by key into an empty cell of `row`; returns what the cell ends with.
QString TypeInto(int row, const QString& text)
{
    // A refused key leaves the cell as it was, and later keys are judged against what was kept.
    QString cell;
    for (QChar c : text)
        if (GsmKeyAllowed(row, cell, false, c))
            cell += c;
    return cell;
}

// Every port the link opens shares this state, so what one call writes the next reads.
struct Register {
    std::shared_ptr<Table5State> state = std::make_shared<Table5State>();
    KktLink link{[s = state] { return std::make_unique<Table5Port>(s); }};
    KktLinkArgs args;
    // Slots are NUL padded; the text is what comes before the first NUL.
    QString slot(int row) { return QString::fromLatin1(state->stored[row]).section(QChar(0), 0, 0); }
};

}  // namespace

TEST(GsmInputRules, IpRowTakesDigitsAndDotsUpToFifteen)
{
    // Letters and commas are dropped: "19a2.168,1" gives "192.1681". The second input has sixteen
    // characters and loses its last.
    EXPECT_EQ(TypeInto(gsm::IpRow, QStringLiteral("19a2.168,1")), QStringLiteral("192.1681"));
    EXPECT_EQ(TypeInto(gsm::IpRow, QStringLiteral("192.168.100.2001")), QStringLiteral("192.168.100.200"));
    const QString full = QStringLiteral("192.168.100.200");
    EXPECT_TRUE(GsmKeyAllowed(gsm::IpRow, full, false, kBackspace));
    // Even a selection does not let a sixteenth character in.
    EXPECT_FALSE(GsmKeyAllowed(gsm::IpRow, full, true, QChar(u'1')));
    for (char16_t k : {keycode::Copy, keycode::Paste, keycode::Cut})
        EXPECT_TRUE(GsmKeyAllowed(gsm::IpRow, QString(), false, QChar(k)));
}

TEST(GsmInputRules, PortRowIsTheFiveDigitFilter)
{
    EXPECT_EQ(TypeInto(gsm::PortRow, QStringLiteral("80x801234")), QStringLiteral("80801"));
    // Unlike the IP row, a full port cell takes a digit while something is selected.
    EXPECT_TRUE(GsmKeyAllowed(gsm::PortRow, QStringLiteral("80801"), true, QChar(u'9')));
    EXPECT_TRUE(GsmKeyAllowed(gsm::PortRow, QStringLiteral("80801"), false, kBackspace));
}

TEST(GsmInputRules, TextRowsHaveTheirOwnLimits)
{
    const QString longText(100, QLatin1Char('x'));
    // After 100 typed characters the cell keeps 64 for DNS and 32 for the GSM APN and the Wi-Fi
    // password.
    EXPECT_EQ(TypeInto(gsm::DnsRow, longText).size(), 64);
    EXPECT_EQ(TypeInto(gsm::ApnGsmRow, longText).size(), 32);
    EXPECT_EQ(TypeInto(gsm::PassWifiRow, longText).size(), 32);
    // Each row looks at its own cell: a full "APN GSM" does not stop typing into "APN WI-FI".
    EXPECT_TRUE(GsmKeyAllowed(gsm::ApnWifiRow, QStringLiteral("internet"), false, QChar(u'!')));
    EXPECT_TRUE(GsmKeyAllowed(gsm::DnsRow, QString(64, QLatin1Char('d')), false, kBackspace));
}

TEST(GsmInputRules, TypeRowTakesNoKeyAtAll)
{
    for (QChar k : {QChar(u'G'), QChar(u'0'), kBackspace, QChar(keycode::Paste)})
        EXPECT_FALSE(GsmKeyAllowed(gsm::DeviceRow, QString(), false, k));
    TGridData cells = InitGrid(TableId::Module);
    TKnownRows known(TableId::Module);
    GsmGridModel grid(cells, known);
    // Model rows are zero-based, so row r sits at index r-1. Column 0 holds captions, and column 1
    // holds values, which are editable except on the device row.
    EXPECT_FALSE(grid.flags(grid.index(gsm::DeviceRow - 1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.flags(grid.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.flags(grid.index(gsm::IpRow - 1, 1)) & Qt::ItemIsEditable);
}

TEST(GsmDeviceCodes, BothWays)
{
    // Matching is exact: lower-case "gsm" gives no code, and any code other than "0" or "1", empty
    // included, reads as the unknown-device text.
    EXPECT_EQ(DeviceCodeFromText(QStringLiteral("GSM")), QStringLiteral("0"));
    EXPECT_EQ(DeviceCodeFromText(QStringLiteral("WI-FI")), QStringLiteral("1"));
    EXPECT_EQ(DeviceCodeFromText(QStringLiteral("gsm")), QString());
    EXPECT_EQ(DeviceCodeFromText(QStringLiteral("неизвестное устройство")), QString());
    EXPECT_EQ(DeviceTextFromCode(QStringLiteral("0")), QStringLiteral("GSM"));
    EXPECT_EQ(DeviceTextFromCode(QStringLiteral("1")), QStringLiteral("WI-FI"));
    EXPECT_EQ(DeviceTextFromCode(QStringLiteral("2")), QStringLiteral("неизвестное устройство"));
    EXPECT_EQ(DeviceTextFromCode(QString()), QStringLiteral("неизвестное устройство"));
}

namespace {

// The run's progress as the frame's bar shows it, in percent.
TRunHooks Percents(std::vector<int>& out)
{
    TRunHooks hooks;
    hooks.progress = [&out](int done, int total) { out.push_back(ProgressPercent(done, total)); };
    return hooks;
}

}  // namespace

TEST(GsmTransfer, WriteSendsEveryRowThenReadBringsItBack)
{
    Register reg;
    TGridData grid = InitGrid(TableId::Module);
    const QStringList values{QStringLiteral("10.0.0.1"), QStringLiteral("8080"), QStringLiteral("dns.example"),
                             QStringLiteral("internet"), QStringLiteral("HomeNet"), QStringLiteral("secret")};
    for (int row = 1; row <= 6; ++row)
        grid.SetCell(1, row, values[row - 1]);
    grid.SetCell(1, gsm::DeviceRow, QStringLiteral("WI-FI"));

    std::vector<int> progress;
    EXPECT_TRUE(WriteGsmParams(reg.link, reg.args, grid, Percents(progress)).ok());
    // Seven rows rounded to nearest: 1/7 is 14.3 and gives 14, and 2/7 is 28.6 and gives 29, up to
    // 100.
    EXPECT_EQ(progress, (std::vector<int>{14, 29, 43, 57, 71, 86, 100}));
    EXPECT_EQ(reg.slot(gsm::DnsRow), QStringLiteral("dns.example"));
    EXPECT_EQ(reg.slot(gsm::DeviceRow), QStringLiteral("1"));

    TGridData fresh = InitGrid(TableId::Module);
    progress.clear();
    EXPECT_TRUE(ReadGsmParams(reg.link, reg.args, fresh, Percents(progress)).ok());
    EXPECT_EQ(progress.size(), 7u);
    for (int row = 1; row <= gsm::kRows; ++row)
        EXPECT_EQ(fresh.Cell(1, row), grid.Cell(1, row)) << row;
}

TEST(GsmTransfer, EmptyOrUnknownTypeWritesAnEmptyCodeAndReadsAsUnknown)
{
    Register reg;
    TGridData grid = InitGrid(TableId::Module);
    grid.SetCell(1, gsm::DeviceRow, QStringLiteral("неизвестное устройство"));
    ASSERT_TRUE(WriteGsmParams(reg.link, reg.args, grid, {}).ok());
    // The unknown-device text maps to an empty code, written as a 64-byte slot of zeros.
    EXPECT_EQ(reg.state->stored[gsm::DeviceRow], QByteArray(64, '\0'));

    reg.state->stored[gsm::DeviceRow] = QByteArray("2").leftJustified(64, '\0');
    ASSERT_TRUE(ReadGsmParams(reg.link, reg.args, grid, {}).ok());
    EXPECT_EQ(grid.Cell(1, gsm::DeviceRow), QStringLiteral("неизвестное устройство"));
}

TEST(GsmTransfer, SilentRowStopsTheRunAndNamesItsCaption)
{
    Register reg;
    // The port stays silent on the third row, the DNS row.
    reg.state->silentRows = {gsm::DnsRow};
    TGridData grid = InitGrid(TableId::Module);
    for (int row = 1; row <= 6; ++row)
        grid.SetCell(1, row, QStringLiteral("v%1").arg(row));
    std::vector<int> progress;
    const TRunResult w = WriteGsmParams(reg.link, reg.args, grid, Percents(progress));
    EXPECT_EQ(w.entriesDone, gsm::DnsRow - 1);
    EXPECT_EQ(w.message, QStringLiteral("ВНИМАНИЕ!\r\nНе удалось записать параметр DNS сервера!"));
    EXPECT_EQ(progress, (std::vector<int>{14, 29}));
    EXPECT_EQ(reg.state->requests.size(), 3u);  // later rows were not attempted
    EXPECT_EQ(reg.state->stored.size(), 2u);

    TGridData read = InitGrid(TableId::Module);
    read.SetCell(1, gsm::ApnGsmRow, QStringLiteral("untouched"));
    // Reading stops at the same row: the port row gets what was written, and rows after DNS keep
    // their cell values.
    const TRunResult r = ReadGsmParams(reg.link, reg.args, read, {});
    EXPECT_EQ(r.message, QStringLiteral("ВНИМАНИЕ!\r\nНе удалось прочитать параметр DNS сервера!"));
    EXPECT_EQ(read.Cell(1, gsm::PortRow), QStringLiteral("v2"));
    EXPECT_EQ(read.Cell(1, gsm::ApnGsmRow), QStringLiteral("untouched"));
}

// A stopped module run tells the rows done of the run's rows, as a stopped table run tells its entries.
TEST(GsmTransfer, AStoppedRunSaysHowManyRowsWereDoneAsATableRunDoes)
{
    Register reg;
    TGridData grid = InitGrid(TableId::Module);
    int polls = 0;
    TRunHooks hooks;
    hooks.aborted = [&polls] { return ++polls == 4; };  // before the fourth row
    const TRunResult w = WriteGsmParams(reg.link, reg.args, grid, hooks);
    EXPECT_TRUE(w.aborted);
    EXPECT_EQ(w.severity, RunSeverity::Information);
    // Three of seven rows were done and no fourth request went out.
    EXPECT_EQ(w.entriesDone, 3);
    EXPECT_EQ(w.entries, 7);
    EXPECT_EQ(w.message, QStringLiteral("Внимание!\r\nЗапись прервана.\r\nЗаписано записей: 3 из 7."));
    EXPECT_EQ(reg.state->requests.size(), 3u);

    polls = 0;
    hooks.aborted = [&polls] { return ++polls == 2; };  // before the second row
    // One row is read before the stop; the request count of 4 includes the write's three.
    const TRunResult r = ReadGsmParams(reg.link, reg.args, grid, hooks);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.entriesDone, 1);
    EXPECT_EQ(r.message, QStringLiteral("Внимание!\r\nЧтение прервано.\r\nПрочитано записей: 1 из 7."));
    EXPECT_EQ(reg.state->requests.size(), 4u);
}
