// "Найти ККТ" in the link dialog and the main window's status bar: the search fills the fields, can
// be stopped, explains a failure; every register command's result is told in words.
#include "appuitest.h"

#include "window/mainform.h"
#include "app/session.h"
#include "app/ui/searchpanel.h"
#include "app/ui/settform.h"
#include "link/posix/posixserialport.h"
#include "simserver.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QMessageBox>
#include <cerrno>
#include <cstring>

namespace {

// Every search dialog starts from ttyS1 at 9600 with a 3500 ms timeout and register number 4; the
// tests set the registers they expect to find to number 4 as well.
class SearchUiTest : public AppUiTest {
protected:
    void SetUp() override
    {
        AppUiTest::SetUp();
        session.StructSett.PortSett.Name = QStringLiteral("ttyS1");
        session.StructSett.PortSett.Speed = 9600;
        session.StructSett.PortSett.TimeOut = 3500;
        session.StructSett.NumKKT = 4;
    }

    std::unique_ptr<TFormSett> open(const QStringList& ports)
    {
        // ttyS1 always comes first, so it is index 0 of ComboBox1 and the first port named in a
        // failure message.
        auto d = std::make_unique<TFormSett>(session, QStringList{QStringLiteral("ttyS1")} + ports);
        d->show();
        return d;
    }

    // Polls until the search panel stops; returns false if it is still running after ms
    // milliseconds, and callers assert on that.
    static bool waitIdle(TFormSett& d, int ms = 20000)
    {
        return QTest::qWaitFor([&d] { return !d.SearchPanel->Running(); }, ms);
    }

    KktSession session;
};

TEST_F(SearchUiTest, FindSelectsTheFirstRegisterAndApplyStillConfirms)
{
    // The silent register never answers, so the search must move past it through its speeds; the
    // other two answer at 19200 and 57600.
    TestSim silent, at19200(19200), at57600(57600);
    for (TestSim* s : {&silent, &at19200, &at57600})
        ASSERT_TRUE(s->started());
    ASSERT_TRUE(silent.sim().applyFault(QStringLiteral("silence always")));
    at19200.sim().setNumber(4);
    at57600.sim().setNumber(4);
    auto d = open({silent.devicePath(), at19200.devicePath(), at57600.devicePath()});
    // While searching, Button4 turns into the stop button, and Apply and the port list are locked
    // so the fields cannot change under the search.
    d->Button4->click();
    EXPECT_EQ(d->Button4->text(), QStringLiteral("Остановить поиск"));
    EXPECT_FALSE(d->Button2->isEnabled());
    EXPECT_FALSE(d->ComboBox1->isEnabled());
    // Into the silent port's slower speeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->SearchPanel->StatusLabel->text().contains(QStringLiteral("57600")); }, 5000))
        << d->SearchPanel->StatusLabel->text().toStdString();
    EXPECT_TRUE(d->SearchPanel->Running());
    // The status names the port being tried; it still shows the silent port while 57600 is tried
    // there, so that port is tried at more than one speed.
    EXPECT_TRUE(d->SearchPanel->StatusLabel->text().startsWith(QStringLiteral("Поиск: ") + silent.devicePath()));
    SaveShot(*d, QStringLiteral("settform_searching"));
    ASSERT_TRUE(waitIdle(*d));
    // The dialog grows to the list of what answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->height() >= d->sizeHint().height(); }, 2000));
    SaveShot(*d, QStringLiteral("settform_found"));

    // A successful search shows no message box; it fills the fields with the first find, here
    // ttyS1 and the silent port are skipped and at19200 is taken.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(d->ComboBox1->currentText(), at19200.devicePath());
    EXPECT_EQ(d->ComboBox2->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(d->Button4->text(), QStringLiteral("Найти ККТ"));
    EXPECT_TRUE(d->ComboBox1->isEnabled());
    EXPECT_EQ(d->SearchPanel->Progress->value(), 100);
    // The finds are a list to choose from: port, speed, serial number.
    QTreeWidget* list = d->SearchPanel->FoundList;
    ASSERT_TRUE(list->isVisible());
    // Only the two ports that answered are listed, in the order the ports were given to the
    // dialog; 20240001 is the serial number these simulators report.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), at19200.devicePath());
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("19200 бод"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("20240001"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), at57600.devicePath());
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("57600 бод"));
    EXPECT_EQ(session.StructSett.PortSett.Name, QStringLiteral("ttyS1")) << "nothing applied before Применить";

    // "Выбрать" takes the second one's port and speed; choosing a found port in the list brings its speed.
    list->setCurrentItem(list->topLevelItem(1));
    // btnChoose copies the selected find's port and speed into the fields.
    d->SearchPanel->btnChoose->click();
    EXPECT_EQ(d->ComboBox1->currentText(), at57600.devicePath());
    EXPECT_EQ(d->ComboBox2->currentText(), QStringLiteral("57600"));
    d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(at19200.devicePath()));
    // setCurrentIndex alone does not emit activated, so the user's choice is imitated by emitting
    // it; a found port brings the speed it answered at.
    Q_EMIT d->ComboBox1->activated(d->ComboBox1->currentIndex());
    EXPECT_EQ(d->ComboBox2->currentText(), QStringLiteral("19200"));
    d->ComboBox1->setCurrentIndex(0);  // not found: the speed stays
    Q_EMIT d->ComboBox1->activated(0);
    EXPECT_EQ(d->ComboBox2->currentText(), QStringLiteral("19200"));
    // at19200 is put back so that Apply below takes its port and speed.
    d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(at19200.devicePath()));

    ASSERT_TRUE(d->Button2->isEnabled());
    // Apply copies port and speed into the session; the timeout is not touched by the search and
    // stays at the fixture's 3500.
    d->Button2->click();
    EXPECT_EQ(session.StructSett.PortSett.Name, at19200.devicePath());
    EXPECT_EQ(session.StructSett.PortSett.Speed, 19200);
    EXPECT_EQ(session.StructSett.PortSett.TimeOut, 3500);

    // The port list tells what is behind a name; the name itself stays the port's.
    auto named = open({at57600.portName()});
    // The combo shows the simulator's port name as it is and puts what it stands for into the
    // tooltip.
    EXPECT_EQ(named->ComboBox1->itemText(1), at57600.portName());
    EXPECT_EQ(named->ComboBox1->itemData(1, Qt::ToolTipRole).toString(),
              QStringLiteral("симулятор ККТ, ") + at57600.devicePath());
}

TEST_F(SearchUiTest, StopPutsTheFieldsBackAndAFailedSearchSaysWhyForEveryPort)
{
    TestSim silent, busy;
    ASSERT_TRUE(silent.started());
    ASSERT_TRUE(busy.started());
    ASSERT_TRUE(silent.sim().applyFault(QStringLiteral("silence always")));
    auto d = open({silent.devicePath()});
    // The first click starts the search and the second, while the silent port is being waited on,
    // stops it.
    d->Button4->click();
    // Stopped while it waits on the silent port.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->SearchPanel->StatusLabel->text().contains(silent.devicePath()); }, 5000));
    d->Button4->click();
    ASSERT_TRUE(waitIdle(*d, 2000));
    // A stopped search restores the port and speed that were in the fields before it began and
    // shows no message.
    EXPECT_EQ(d->ComboBox1->currentText(), QStringLiteral("ttyS1"));
    EXPECT_EQ(d->ComboBox2->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(d->SearchPanel->StatusLabel->text(), QStringLiteral("Поиск остановлен."));
    EXPECT_TRUE(messages.empty());
    PosixSerialPort free;
    // Opening the silent port succeeds only if the stopped search released it.
    EXPECT_TRUE(free.open(silent.devicePath(), 9600)) << "a stopped search leaves the port closed";
    free.close();

    PosixSerialPort holder;
    // Keeping busy open here makes the search find it occupied; missing names a file that does not
    // exist in the runtime folder.
    ASSERT_TRUE(holder.open(busy.devicePath(), 9600));
    const QString missing = runtimeDir.filePath(QStringLiteral("ttyUSB5"));
    auto e = open({busy.devicePath(), missing});
    e->Button4->click();
    ASSERT_TRUE(waitIdle(*e));
    // The failure box comes after the search goes idle, so it is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 2000));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, MsgKind::Information);
    // Each port's reason, with the system's own words where it gave any (here: no such file).
    const QString noFile = QString::fromLocal8Bit(std::strerror(ENOENT));
    // One line per port in list order after the heading, joined by CRLF with none after the last;
    // ttyS1 also does not exist here, so it gets the same ENOENT text as missing, while the busy
    // port has no system text.
    EXPECT_EQ(messages[0].second, QStringLiteral("ВНИМАНИЕ!\r\nККТ не найдена!\r\n"
                                                 "ttyS1: не открывается: такого порта нет (устройство отключено?): ") +
                                      noFile + QStringLiteral("\r\n") + busy.devicePath() +
                                      QStringLiteral(": не открывается: порт занят другой программой\r\n") + missing +
                                      QStringLiteral(": не открывается: такого порта нет (устройство отключено?): ") + noFile)
        << messages[0].second.toStdString();
    EXPECT_EQ(e->ComboBox1->currentText(), QStringLiteral("ttyS1"));
    SaveShot(*e, QStringLiteral("settform_not_found"));
}

TEST_F(SearchUiTest, ConfirmingTheNotFoundBoxWithEnterLeavesTheDialogReady)
{
    // With no handler the real QMessageBox is shown, so keys can reach it and the dialog behind
    // it.
    SetMessageHandler({});  // the real box, confirmed by keys
    const QString missing = runtimeDir.filePath(QStringLiteral("ttyUSB5"));
    auto d = open({missing});
    int boxes = 0;
    QString boxText;
    bool searchingLookWithoutSearch = false;
    QTimer keys;
    // Every 5 ms the timer looks for a visible modal box; once found it records it, checks the
    // dialog behind it, and sends Return to the box and then to Button4 while the box's event loop
    // has not yet returned.
    QObject::connect(&keys, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++boxes;
        boxText = box->text();
        // The dialog behind the box is already out of its search.
        searchingLookWithoutSearch |= !d->ComboBox1->isEnabled() && !d->SearchPanel->Running();
        SaveShot(*box, QStringLiteral("settform_not_found_box"));
        // Enter confirms the box; the key repeats onto the dialog's "Найти ККТ" before the box's loop ends.
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(d->Button4, Qt::Key_Return);
    });
    keys.start(5);
    d->Button4->click();
    // Done once a box was seen and no modal widget remains, within 20 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes > 0 && !QApplication::activeModalWidget(); }, 20000));
    keys.stop();

    // The key reached "Найти ККТ" while the box was up: a search it started would be running now.
    EXPECT_EQ(boxes, 1);
    // The real box shows the heading with plain newlines, where the handled message above used
    // CRLF.
    EXPECT_TRUE(boxText.startsWith(QStringLiteral("ВНИМАНИЕ!\nККТ не найдена!"))) << boxText.toStdString();
    EXPECT_FALSE(searchingLookWithoutSearch);
    EXPECT_FALSE(d->SearchPanel->Running());
    EXPECT_EQ(d->Button4->text(), QStringLiteral("Найти ККТ"));
    EXPECT_TRUE(d->ComboBox1->isEnabled());
    EXPECT_TRUE(d->Button1->isEnabled());
    EXPECT_EQ(d->SearchPanel->StatusLabel->text(), QStringLiteral("ККТ не найдена."));
    SaveShot(*d, QStringLiteral("settform_after_not_found"));

    // The dialog still searches and stops on demand.
    TestSim silent;
    ASSERT_TRUE(silent.started());
    ASSERT_TRUE(silent.sim().applyFault(QStringLiteral("silence always")));
    auto e = open({silent.devicePath()});
    e->Button4->click();
    // The search is already running when the click returns, and a second click stops it within 3
    // s.
    EXPECT_TRUE(e->SearchPanel->Running());
    e->Button4->click();
    ASSERT_TRUE(waitIdle(*e, 3000));
    EXPECT_EQ(e->Button4->text(), QStringLiteral("Найти ККТ"));
    EXPECT_TRUE(e->ComboBox1->isEnabled());
}

TEST_F(SearchUiTest, StatusBarExplainsEveryCommandOfTheSessionLink)
{
    TestSim sim;
    ASSERT_TRUE(sim.started());
    TFormMain w;
    KktSession& s = w.Session();
    KktLinkArgs args = sim.linkArgs(300);
    KktStatusInfo info;
    // Each call through the session's link leaves a status bar message naming the command, its
    // result, the port and 115200 baud.
    ASSERT_EQ(s.Link.KktStatus(args, info), KKT_OK);
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Запрос состояния ККТ: выполнено (%1, 115200 бод).").arg(args.port));

    ASSERT_TRUE(sim.sim().applyFault(QStringLiteral("silence 1")));
    QString value;
    // No answer is reported as code 2 with a hint to use the search.
    EXPECT_EQ(s.Link.KktParam(args, KKT_READ, 5, 1, 0, value), KKT_NO_ANSWER);
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith(
        QStringLiteral("Параметр ККТ: код 2 - нет ответа (%1, 115200 бод)").arg(args.port)));
    EXPECT_TRUE(w.statusBar()->currentMessage().endsWith(QStringLiteral("Поможет \"Найти ККТ\" в настройках связи.")));

    // The register's own status 2 is not the line's silence.
    ASSERT_TRUE(sim.sim().applyFault(QStringLiteral("error p 2")));
    // The register returning status 2 itself gets the same code but a different text, so the two
    // cases can be told apart.
    EXPECT_EQ(s.Link.KktParam(args, KKT_READ, 5, 1, 0, value), 2);
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Параметр ККТ: код 2 - ошибка, которую вернула сама ККТ (%1, 115200 бод).").arg(args.port));

    ASSERT_TRUE(sim.sim().applyFault(QStringLiteral("repeat 21 10")));
    uint8_t status = 0;
    // The clear returns 21 and the message counts the 10 attempts after which the register was
    // still busy.
    EXPECT_EQ(s.Link.KktClearBase(args, status), 21);
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith(
        QStringLiteral("Очистка базы товаров: код 21 - ККТ осталась занята после 10 попыток")));

    args.port = QStringLiteral("ttyUSB7");
    // A port that does not exist fails to open and is reported as code 1 with the port's name.
    EXPECT_EQ(s.Link.KktStatus(args, info), KKT_PORT_FAILED);
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith(
        QStringLiteral("Запрос состояния ККТ: код 1 - порт не открылся (%1, 115200 бод)").arg(args.port)));
    // A fixed size gives the screenshot the same layout each time.
    w.resize(966, 657);
    SaveShot(w, QStringLiteral("main_status_bar"));
}

}  // namespace
