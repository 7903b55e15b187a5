// "Журнал изменений…": a write made in the window is listed with its rows old → new, and
// "Вернуть как было" puts back what the register held, through the real link.
#include "appuitest.h"

#include "app/session.h"
#include "app/ui/messages.h"
#include "fiscal/ui/ufiscalization.h"
#include "fiscal/ui/ufiscalizationreason.h"
#include "history/historydb.h"
#include "history/historyfile.h"
#include "history/historyquery.h"
#include "history/historyrun.h"
#include "simserver.h"
#include "tables/kktregister.h"
#include "tables/tablerun.h"
#include "tables/ui/setvaroframe.h"
#include "whole/ui/historydialog.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <optional>

namespace {

// A simulator, a session on it, and the history in the test's own folder.
class HistoryUiTest : public AppUiTest {
protected:
    void SetUp() override
    {
        AppUiTest::SetUp();
        sim.emplace();  // in the test's own runtime folder, set up just above
        ASSERT_TRUE(sim->started()) << sim->error().toStdString();
        const KktLinkArgs args = sim->linkArgs();
        session.StructSett.PortSett.Name = args.port;
        session.StructSett.PortSett.Speed = args.speed;
        session.StructSett.PortSett.TimeOut = args.timeOut;
        session.StructSett.NumKKT = args.numKkt;
        session.StartRun = [this](const QString& kind) -> std::unique_ptr<TRunJournal> {
            return StartHistoryRun(file, session.Link, session.LinkArgs(), kind, kHistoryFromWindow, {});
        };
    }
    // The runs listed newest first.
    QList<THistoryRunEntry> Runs()
    {
        THistoryDb db;
        QString error;
        QList<THistoryRunEntry> runs;
        EXPECT_TRUE(db.Open(file, error, false) && ListRuns(db, {}, runs, error)) << error.toStdString();
        return runs;
    }

    std::optional<TestSim> sim;
    KktSession session;
    const QString file = configDir.filePath(QStringLiteral("history.sqlite"));
};

}  // namespace

TEST_F(HistoryUiTest, AWriteIsListedWithItsRowsAndTakenBack)
{
    // Two goods written, then one of them changed: the second run is the one taken back.
    TKktRegister reg;
    TGridData& goods = reg.Grid(TableId::Goods);
    for (int row = 1; row <= 2; ++row) {
        goods.SetCell(1, row, QStringLiteral("Хлеб %1").arg(row));
        goods.SetCell(4, row, QStringLiteral("30.00"));
        goods.SetCell(5, row, QStringLiteral("1"));
    }
    for (const QList<int>& rows : {QList<int>{1, 2}, QList<int>{1, 2}}) {
        std::unique_ptr<TRunJournal> journal = session.StartRun(history_kind::Write);
        TRunHooks hooks;
        hooks.journal = journal.get();
        hooks.entryDone = [&reg](int row) { reg.Known(TableId::Goods).Remember(reg.Grid(TableId::Goods), row); };
        ASSERT_TRUE(WriteTableRows(TableId::Goods, goods, rows, session.Link, session.LinkArgs(), hooks).ok());
        journal->Finish({});
        goods.SetCell(4, 1, QStringLiteral("45.00"));
        goods.SetCell(4, 2, QStringLiteral("45.00"));
    }
    ASSERT_EQ(sim->sim().goods(2).price, "4500");
    // Item 1 changed since, behind the program's back.
    KktGoodsItem elsewhere = sim->sim().goods(1);
    elsewhere.price = QStringLiteral("5000");
    sim->sim().setGoods(1, elsewhere);

    THistoryDialog dialog(nullptr, session, file, QStringLiteral("20240001"));
    dialog.ShowPutBackIn(reg, [&reg](const TRegisterParts& parts) {
        for (int i = 0; i < kPartCount; ++i)
            if (parts.Has(TableId(i)))
                reg.Known(TableId(i)).UpdateAll(reg.Grid(TableId(i)));
    });
    QString question;
    SetAnswerHandler([&question](const QString& text) {
        question = text;
        return MsgAnswer::No;  // only the rows that still hold what the run wrote
    });
    dialog.show();
    ASSERT_EQ(dialog.Runs().size(), 2);
    auto* runs = dialog.findChild<QTableWidget*>(QStringLiteral("gridRuns"));
    auto* rows = dialog.findChild<QTableWidget*>(QStringLiteral("gridRows"));
    ASSERT_TRUE(runs && rows);
    EXPECT_EQ(runs->item(0, 4)->text(), history_kind::Write);
    // Two items field by field under the grid's captions; item 2's price changed and stands out.
    const int fields = TableDef(TableId::Goods).ColCount() - 1;
    ASSERT_EQ(rows->rowCount(), 2 * fields);
    const int price = fields + 3;
    EXPECT_EQ(rows->item(fields, 1)->text(), QStringLiteral("2"));
    EXPECT_EQ(rows->item(fields, 5)->text(), QStringLiteral("да"));
    EXPECT_EQ(rows->item(price, 2)->text(), TableDef(TableId::Goods).columns[4].heading);
    EXPECT_EQ(rows->item(price, 3)->text(), QStringLiteral("30.00"));
    EXPECT_EQ(rows->item(price, 4)->text(), QStringLiteral("45.00"));
    EXPECT_TRUE(rows->item(price, 4)->font().bold());
    EXPECT_FALSE(rows->item(fields, 4)->font().bold());  // the name did not change
    // Every column whole at the window's default size.
    for (int col = 0; col < rows->columnCount(); ++col)
        EXPECT_LE(rows->horizontalHeader()->sectionPosition(col) + rows->horizontalHeader()->sectionSize(col),
                  rows->viewport()->width())
            << "column " << col;
    SaveShot(dialog, QStringLiteral("history-dialog"));

    QPushButton* undo = nullptr;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Вернуть как было"))
            undo = b;
    ASSERT_TRUE(undo);
    undo->click();
    SetAnswerHandler({});
    // The question names the row changed since with what it holds now; only the other goes back.
    EXPECT_TRUE(question.contains("Изменены после прогона") && question.contains("50,00")) << question.toStdString();
    EXPECT_EQ(sim->sim().goods(1).price, "5000");
    EXPECT_EQ(sim->sim().goods(2).price, "3000");
    // The window's grid shows what the register holds now, unmarked.
    EXPECT_EQ(goods.Cell(4, 2), QStringLiteral("30.00"));
    EXPECT_FALSE(reg.Known(TableId::Goods).IsMarked(2));
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().second.startsWith("Прогон 2 возвращён.")) << messages.back().second.toStdString();
    // The undo is listed on top of the two writes.
    ASSERT_EQ(dialog.Runs().size(), 3);
    EXPECT_EQ(dialog.Runs().first().kind, history_kind::Undo(2));

    // A register with another serial number is refused, and nothing is written to it.
    SimMemory other = sim->sim().memory();
    other.serialNumber = 20249999;
    sim->sim().setMemory(other);
    dialog.SelectRun(1);
    undo->click();
    EXPECT_TRUE(messages.back().second.contains("20249999")) << messages.back().second.toStdString();
    EXPECT_EQ(sim->sim().goods(2).price, "3000");
}

TEST_F(HistoryUiTest, AClearInTheWindowOffersToReadFirstWhatTheHistoryCouldNotGiveBack)
{
    for (int item : {4, 5}) {
        KktGoodsItem other = sim->sim().goods(1);
        other.name = QStringLiteral("Чужой %1").arg(item);
        other.price = QStringLiteral("700");
        sim->sim().setGoods(item, other);
    }
    TKktRegister reg;
    TFrameSetVaro frame(reg);
    frame.Init(session);

    // "Отмена": nothing is cleared, and nothing but the one question was asked of the register.
    QString question;
    MsgAnswer answer = MsgAnswer::Cancel;
    SetAnswerHandler([&](const QString& text) {
        question = text;
        return answer;
    });
    frame.ClearBaseInKkt();
    EXPECT_TRUE(question.contains("в 6000 товарах из 6000") && question.contains("бод")) << question.toStdString();
    EXPECT_EQ(sim->sim().goodsCount(), 2);

    // "Да": the base is read first, then cleared, and the clear can be taken back whole.
    answer = MsgAnswer::Yes;
    frame.ClearBaseInKkt();
    SetAnswerHandler({});
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().second, QStringLiteral("База успешно очищена!"));
    EXPECT_EQ(sim->sim().goodsCount(), 0);
    const QList<THistoryRunEntry> runs = Runs();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].result, QStringLiteral("отменено: база не очищена"));
    THistoryDb db;
    QString error;
    ASSERT_TRUE(db.Open(file, error, false)) << error.toStdString();
    TUndoPlan plan;
    ASSERT_TRUE(PlanUndo(db, runs[0].id, plan, error)) << error.toStdString();
    EXPECT_TRUE(plan.unknown.isEmpty()) << plan.unknown.join('\n').toStdString();
    EXPECT_EQ(plan.Rows(), 2);
    EXPECT_EQ(plan.values.Grid(TableId::Goods).Cell(1, 5), QStringLiteral("Чужой 5"));
}

TEST_F(HistoryUiTest, ARegistrationIsRecordedUnderTheSerialNumberOfTheRequestThatFilledTheWindow)
{
    TfrmRegistratiobReason reasons;
    TfrmFiscalization window(session, reasons);
    window.show();
    window.btnFiscalDataRequest->click();
    const int before = sim->sim().requestCount();
    window.btnRegistration->click();
    EXPECT_EQ(sim->sim().requestCount() - before, 1);  // the registration alone: nothing asked for the history

    const QList<THistoryRunEntry> runs = Runs();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].kind, history_kind::Registration);
    EXPECT_EQ(runs[0].serial, QString::number(sim->sim().memory().serialNumber));
}
