// "Записать на несколько ККТ…": the search fills the list, the window's changed rows go to every
// ticked register at once, and a register that does not answer is named with its reason.
#include "appuitest.h"

#include "window/mainform.h"
#include "app/session.h"
#include "app/ui/searchpanel.h"
#include "app/ui/settform.h"
#include "module/gsmgrid.h"
#include "simserver.h"
#include "tables/ui/setvaroframe.h"
#include "tables/kktregister.h"
#include "whole/heldparts.h"
#include "whole/ui/fleetdialog.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Copies the simulator's memory, changes only the serial number and stores it back; the other
// simulators keep the number the messages below show as 20240001.
void SetSerial(TestSim& sim, uint32_t serial)
{
    SimMemory memory = sim.sim().memory();
    memory.serialNumber = serial;
    sim.sim().setMemory(memory);
}

using FleetUiTest = AppUiTest;

}  // namespace

TEST_F(FleetUiTest, TheWindowsChangedPricesGoToEveryRegisterFoundAndASilentOneIsNamed)
{
    TestSim first, second, silent;
    for (TestSim* s : {&first, &second, &silent})
        ASSERT_TRUE(s->started()) << s->error().toStdString();
    SetSerial(second, 20240002);

    // The window's goods as read from one register, then two prices changed: two marked rows.
    TKktRegister reg;
    TGridData& goods = reg.Grid(TableId::Goods);
    // Three goods rows remembered as read, each priced 1.00 with quantity 1.
    for (int row = 1; row <= 3; ++row) {
        goods.SetCell(1, row, QStringLiteral("Товар %1").arg(row));
        goods.SetCell(4, row, QStringLiteral("1.00"));
        goods.SetCell(5, row, QStringLiteral("1"));
        reg.Known(TableId::Goods).Remember(goods, row);
    }
    // Two prices change and UpdateAll compares against what was remembered, so rows 1 and 3 become
    // the two marked rows.
    goods.SetCell(4, 1, QStringLiteral("2.50"));
    goods.SetCell(4, 3, QStringLiteral("7.00"));
    reg.Known(TableId::Goods).UpdateAll(goods);
    const TGridData before = goods;

    KktSession session;
    // A short timeout keeps the wait on the silent register brief.
    session.StructSett.PortSett.TimeOut = 300;
    session.StructSett.NumKKT = 1;
    std::vector<QString> log;
    // The search is offered only the first two ports; the silent register is added by hand below.
    TFleetDialog dialog(session, reg, HeldParts(reg, {}), [&] { return QStringList{first.devicePath(), second.devicePath()}; });
    dialog.logFrame = [&log](const QString& text, bool) { log.push_back(text); };
    dialog.show();

    dialog.btnFind->click();
    // The search runs in the background, so the test waits up to 20 s for it to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.SearchPanel->Running(); }, 20000));
    ASSERT_EQ(dialog.lstRegisters->rowCount(), 2);
    EXPECT_EQ(dialog.lstRegisters->item(0, TFleetDialog::kPort)->text(), first.devicePath());
    EXPECT_EQ(dialog.lstRegisters->item(0, TFleetDialog::kSpeed)->text(), "115200");
    EXPECT_EQ(dialog.lstRegisters->item(1, TFleetDialog::kSerial)->text(), "20240002");

    // After the fault the silent register answers nothing; AddRegister with an empty serial gives
    // it a row with no number.
    silent.sim().applyFault(QStringLiteral("silence always"));
    KktLinkArgs quiet = session.LinkArgs();
    quiet.port = silent.devicePath();
    dialog.AddRegister(quiet, QString());

    // Marked rows: the changed rows are chosen from the start, and asked about once, by serial number.
    EXPECT_TRUE(dialog.rbChanged->isChecked());
    // Start asks one question, counting the two marked rows and naming each register by serial, or
    // by port when the serial is unknown.
    ASSERT_TRUE(dialog.Start());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].second, QStringLiteral("Внимание!\r\nБудет записано:\r\n  \"Предмет расчета\" - записей: 2\r\n"
                                                 "в ККТ: 3 (заводские номера: 20240001, 20240002, номер не известен (%1)).\r\n"
                                                 "Записать?").arg(silent.devicePath()));
    for (TestSim* s : {&first, &second}) {
        // Only the marked rows go: a price of 2.50 arrives as "250" and 7.00 as "700", and the
        // simulator holds 2 goods, not 3.
        EXPECT_EQ(s->sim().goods(1).price, "250");
        EXPECT_EQ(s->sim().goods(3).price, "700");
        EXPECT_EQ(s->sim().goodsCount(), 2);
    }
    EXPECT_EQ(silent.sim().goodsCount(), 0);
    const auto result = [&](int row) { return dialog.lstRegisters->item(row, TFleetDialog::kResult)->text(); };
    EXPECT_TRUE(result(0).startsWith("записано; записей: 2;")) << result(0).toStdString();
    // The silent register's row records that there was no answer, while the others report what
    // they wrote.
    EXPECT_TRUE(result(2).startsWith("ошибка: нет ответа")) << result(2).toStdString();
    EXPECT_EQ(static_cast<QProgressBar*>(dialog.lstRegisters->cellWidget(1, TFleetDialog::kProgress))->value(), 100);
    // One register of three failed, and the summary points to the list for the reason.
    EXPECT_EQ(dialog.lblSummary->text(), "Не удалось записать в ККТ: 1 из 3 (причина - в списке).");
    // The log shows each register's frames under its port; the window's grid is as it was.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& t) { return t.startsWith("[" + second.devicePath() + "] Запрос"); }));
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(goods.Cell(4, row), before.Cell(4, row));
    SaveShot(dialog, QStringLiteral("fleet-dialog"));
}

// The main window is made with one port listed; the other ports appear before the dialog opens, so
// the search must call PortLister when it starts.
TEST_F(FleetUiTest, FindAsksForThePortsWhenItStartsAndNamesThoseWhereNothingAnswered)
{
    TestSim first, later, silent;
    for (TestSim* s : {&first, &later, &silent})
        ASSERT_TRUE(s->started()) << s->error().toStdString();
    ASSERT_TRUE(silent.sim().applyFault(QStringLiteral("silence always")));
    const QString missing = QStringLiteral("/dev/ttyUSB-kkt-missing");

    // The main window was started with one register; two more ports and a dead one appear after.
    TFormMain window;
    QStringList ports{first.devicePath()};
    window.PortLister = [&ports] { return ports; };
    window.Session().StructSett.NumKKT = 1;
    // A working port, a silent one and a path with no device behind it.
    ports << later.devicePath() << silent.devicePath() << missing;

    QStringList found;
    QString missed, summary;
    // The dialog is modal: this answer runs while it is open, searches, reads the list and closes
    // it.
    ModalAnswer<TFleetDialog> answer([&](TFleetDialog& d) {
        d.btnFind->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.SearchPanel->Running(); }, 20000));
        for (int r = 0; r < d.lstRegisters->rowCount(); ++r)
            found << d.lstRegisters->item(r, TFleetDialog::kPort)->text();
        missed = d.lblMissed->isVisible() ? d.lblMissed->text() : QString();
        summary = d.SearchPanel->StatusLabel->text();
        SaveShot(d, QStringLiteral("fleet-dialog-missed"));
        d.btnClose->click();
    });
    window.FleetItem->trigger();
    ASSERT_EQ(answer.count(), 1);
    EXPECT_EQ(found, (QStringList{first.devicePath(), later.devicePath()}));
    EXPECT_EQ(summary, QStringLiteral("Поиск закончен: найдено ККТ - 2."));
    // A heading, then one line for each port that failed: the silent one with its reason, and the
    // missing one with the error from opening it.
    const QStringList lines = missed.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << missed.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Не ответили:"));
    EXPECT_EQ(lines[1], QStringLiteral("  ") + silent.devicePath() + QStringLiteral(": молчит на всех скоростях (ККТ нет или у неё другой номер ККМ)"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("  ") + missing + QStringLiteral(": не открывается: "))) << lines[2].toStdString();
}

namespace {

// Writes a value into a register's parameter slot, as the window would have done before.
void PutParam(TestSim& sim, uint8_t table, uint8_t row, uint8_t field, const QString& value)
{
    // A link of its own, using the simulator's arguments with the port set to its device path; the
    // write must succeed for the test to go on.
    KktLink link;
    KktLinkArgs args = sim.linkArgs();
    args.port = sim.devicePath();
    QString text = value;
    ASSERT_EQ(link.KktParam(args, KKT_WRITE, table, row, field, text), KKT_OK);
}

}  // namespace

TEST_F(FleetUiTest, NothingIsChosenAtFirstAndOnlyWhatTheWindowHoldsGoesAfterOneQuestion)
{
    TestSim first, twin, second;
    for (TestSim* s : {&first, &twin, &second})
        ASSERT_TRUE(s->started()) << s->error().toStdString();
    SetSerial(second, 20240002);  // `twin` gives first's number: one register reached by two ports
    for (TestSim* s : {&first, &second})
        PutParam(*s, 5, gsm::IpRow, 0, QStringLiteral("10.1.2.3"));

    // The window read only the operators: the other parts' grids are empty, not the register's.
    TKktRegister reg;
    // Every operators row is remembered as read, and row 2 is changed then remembered again, so
    // the window holds the table with nothing marked.
    TGridData& operators = reg.Grid(TableId::Operators);
    for (int row = 1; row <= TableDef(TableId::Operators).size; ++row)
        reg.Known(TableId::Operators).Remember(operators, row);
    operators.SetCell(2, 2, QStringLiteral("Петров"));
    reg.Known(TableId::Operators).UpdateAll(operators);
    reg.Known(TableId::Operators).Remember(operators, 2);  // as read: no marked row

    KktSession session;
    session.StructSett.PortSett.TimeOut = 300;
    session.StructSett.NumKKT = 1;
    TFleetMemory memory;
    // The shared TFleetMemory keeps the list, ticks and book name for the dialog opened later.
    auto dialog = std::make_unique<TFleetDialog>(session, reg, HeldParts(reg, {}), [&] {
        return QStringList{first.devicePath(), twin.devicePath(), second.devicePath()};
    }, &memory);
    dialog->show();
    // With no marked rows, unlike the first test where rbChanged started checked, no radio button
    // is chosen.
    EXPECT_FALSE(dialog->rbAll->isChecked() || dialog->rbChanged->isChecked() || dialog->rbBook->isChecked());
    EXPECT_EQ(dialog->rbAll->text(), QStringLiteral("Все таблицы из окна, которые в нём есть: \"Операторы\""));
    // The label names the parts the window does not hold.
    EXPECT_TRUE(dialog->lblLeftOut->isVisible());
    EXPECT_TRUE(dialog->lblLeftOut->text().contains(QStringLiteral("\"Предмет расчета\"")) &&
                dialog->lblLeftOut->text().contains(QStringLiteral("\"Параметры GSM\"")))
        << dialog->lblLeftOut->text().toStdString();

    dialog->btnFind->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->SearchPanel->Running(); }, 20000));
    ASSERT_EQ(dialog->lstRegisters->rowCount(), 3);
    const auto tick = [&](int row) { return dialog->lstRegisters->item(row, TFleetDialog::kTick); };
    // The twin answers with the first register's serial, so its row starts unticked and names the
    // port of that register.
    EXPECT_EQ(tick(0)->checkState(), Qt::Checked);
    EXPECT_EQ(tick(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog->lstRegisters->item(1, TFleetDialog::kResult)->text(),
              QStringLiteral("та же ККТ, что на порту ") + first.devicePath());
    EXPECT_EQ(tick(2)->checkState(), Qt::Checked);

    // "Записать" with nothing chosen, or with one register ticked twice, sends nothing.
    const int before = first.sim().requestCount() + twin.sim().requestCount() + second.sim().requestCount();
    EXPECT_FALSE(dialog->Start());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].second.startsWith(QStringLiteral("Внимание!\r\nВыберите, что записать"))) << messages[0].second.toStdString();
    dialog->rbAll->setChecked(true);
    tick(1)->setCheckState(Qt::Checked);
    EXPECT_FALSE(dialog->Start());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].second, QStringLiteral("Внимание!\r\nККТ 20240001 отмечена дважды: на портах %1 и %2. Оставьте отмеченным один.")
                                      .arg(first.devicePath(), twin.devicePath()));
    tick(1)->setCheckState(Qt::Unchecked);

    // "Нет" to the question: nothing goes.
    SetMessageHandler([this](MsgKind kind, const QString& text) {
        messages.emplace_back(kind, text);
        return kind != MsgKind::Question;
    });
    EXPECT_FALSE(dialog->Start());
    ASSERT_EQ(messages.size(), 3u);
    // With rbAll the count covers every operators row, not only changed ones; the twin stays
    // unticked, so 2 registers.
    EXPECT_EQ(messages[2].second, QStringLiteral("Внимание!\r\nБудет записано:\r\n  \"Операторы\" - записей: 6\r\n"
                                                 "в ККТ: 2 (заводские номера: 20240001, 20240002).\r\nЗаписать?"));
    EXPECT_EQ(first.sim().requestCount() + twin.sim().requestCount() + second.sim().requestCount(), before);

    // "Да": the operators go, the module parameters the window never got stay as the registers hold them.
    SetMessageHandler([this](MsgKind kind, const QString& text) {
        messages.emplace_back(kind, text);
        return true;
    });
    ASSERT_TRUE(dialog->Start());
    for (TestSim* s : {&first, &second}) {
        EXPECT_EQ(s->sim().param(0, 2, 1), QStringLiteral("Петров"));
        EXPECT_EQ(s->sim().param(5, gsm::IpRow, 0), QStringLiteral("10.1.2.3"));
    }
    EXPECT_EQ(twin.sim().requestCount(), 2);  // the search's probe and serial-number request only
    EXPECT_EQ(dialog->lblSummary->text(), QStringLiteral("Записано во все ККТ: 2."));

    // Opened again while the program runs: the same list and ticks, no new search needed.
    dialog->edtBook->setText(QStringLiteral("shop.xlsx"));
    dialog->btnClose->click();
    dialog.reset();
    // An empty port list proves the rows come from memory, not from a new search; the radio choice
    // is not kept.
    TFleetDialog again(session, reg, HeldParts(reg, {}), [] { return QStringList(); }, &memory);
    ASSERT_EQ(again.lstRegisters->rowCount(), 3);
    EXPECT_EQ(again.lstRegisters->item(1, TFleetDialog::kPort)->text(), twin.devicePath());
    EXPECT_EQ(again.lstRegisters->item(1, TFleetDialog::kTick)->checkState(), Qt::Unchecked);
    EXPECT_EQ(again.lstRegisters->item(2, TFleetDialog::kSerial)->text(), QStringLiteral("20240002"));
    EXPECT_EQ(again.edtBook->text(), QStringLiteral("shop.xlsx"));
    EXPECT_FALSE(again.rbAll->isChecked());
}

// Start-up answered and link settings set directly, then one operators cell edited: every other
// part is unknown to the window.
TEST_F(FleetUiTest, WriteAllAsksBeforeSendingThePartsTheWindowNeverGot)
{
    TestSim sim;
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();
    PutParam(sim, 5, gsm::IpRow, 0, QStringLiteral("10.1.2.3"));
    TFormMain window;
    window.PortLister = [] { return QStringList(); };
    ModalAnswer<TFormSett> cancel([](TFormSett& d) { d.Button1->click(); });
    window.RunStartup();
    messages.clear();
    TStructSetting& s = window.Session().StructSett;
    s.PortSett.Name = sim.devicePath();
    s.PortSett.Speed = 115200;
    s.PortSett.TimeOut = 500;
    s.NumKKT = 1;
    window.EnableMainMenu(true);
    window.SetVaroFrame->SetCell(TableId::Operators, 2, 2, QStringLiteral("Сидоров"));

    QStringList asked;
    // The first trigger is answered "Отмена", the second "Нет".
    MsgAnswer answer = MsgAnswer::Cancel;
    SetAnswerHandler([&](const QString& text) {
        asked << text;
        return answer;
    });
    const int before = sim.sim().requestCount();
    window.WriteAllItem->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Внимание!\r\nЭтого окно не получало ни из ККТ, ни из файла: \"Предмет расчета\", "
                                       "\"Секции\", \"Клише\", \"Параметры агентов\", \"Предприятие\", \"Станция\", "
                                       "\"Параметры GSM\".\r\nЗаписать и это в ККТ как есть (пустым)?\r\n"
                                       "Да - записать всё, Нет - всё, кроме этого, Отмена - ничего не записывать."));
    EXPECT_EQ(sim.sim().requestCount(), before);  // "Отмена"

    answer = MsgAnswer::No;  // only the operators
    window.WriteAllItem->trigger();
    EXPECT_TRUE(messages.empty()) << texts().join('|').toStdString();
    EXPECT_EQ(sim.sim().param(0, 2, 1), QStringLiteral("Сидоров"));
    // With "Нет", the GSM value already in the register is kept and no goods are written.
    EXPECT_EQ(sim.sim().param(5, gsm::IpRow, 0), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(sim.sim().goodsCount(), 0);
    SetAnswerHandler({});
}

TEST_F(FleetUiTest, AShopListOfSixtyFourRegistersKeepsItsNamesAndStaysReadable)
{
    // A comment line, then 64 lines of address, tab, name, blanks and a trailing "#" comment,
    // which the name must lose.
    QString text = QStringLiteral("# сеть магазинов\n");
    for (int i = 1; i <= 64; ++i)
        text += QStringLiteral("rfc2217://10.8.%1.12:7002\tМагазин %2, касса 1   # VPN\n").arg(i).arg(i);
    const QString file = runtimeDir.filePath(QStringLiteral("shops.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();

    TKktRegister reg;
    KktSession session;
    TFleetDialog dialog(session, reg, HeldParts(reg, {}), [] { return QStringList(); });
    dialog.show();
    ASSERT_TRUE(dialog.LoadList(file));
    ASSERT_EQ(dialog.lstRegisters->rowCount(), 64);
    EXPECT_EQ(dialog.lstRegisters->item(63, TFleetDialog::kPort)->text(), QStringLiteral("rfc2217://10.8.64.12:7002"));
    EXPECT_EQ(dialog.lstRegisters->item(63, TFleetDialog::kName)->text(), QStringLiteral("Магазин 64, касса 1"));
    // Whole addresses, and at least eight rows in sight.
    const QFontMetrics metrics(dialog.lstRegisters->font());
    // The address column is at least as wide as the widest address plus 8 pixels.
    EXPECT_GE(dialog.lstRegisters->columnWidth(TFleetDialog::kPort),
              metrics.horizontalAdvance(QStringLiteral("rfc2217://10.8.64.12:7002")) + 8);
    // The row at the viewport's bottom edge has index 7 or more, so rows 0 to 7, eight in all, are
    // in view.
    EXPECT_GE(dialog.lstRegisters->rowAt(dialog.lstRegisters->viewport()->height() - 1), 7);
    EXPECT_TRUE(messages.empty()) << texts().join('|').toStdString();
    SaveShot(dialog, QStringLiteral("fleet-dialog-64"));

    // A line that is no register is named with its line, and the list is left as it was.
    QFile bad(file);
    ASSERT_TRUE(bad.open(QIODevice::Append));
    bad.write("rfc2217://10.8.0.99 Склад\n");
    bad.close();
    EXPECT_FALSE(dialog.LoadList(file));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].second.contains(QStringLiteral("строка 66"))) << messages[0].second.toStdString();
    EXPECT_EQ(dialog.lstRegisters->rowCount(), 64);
}
