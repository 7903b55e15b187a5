// A register on the network in the window: its address added in "Сетевой порт…", kept in
// ProgSett.ini, checked and found through the real ser2net, and removed again.
#include "appuitest.h"

#include "app/netports.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/ui/netportform.h"
#include "app/ui/searchpanel.h"
#include "app/ui/settform.h"
#include "link/linkchecktexts.h"
#include "ser2netserver.h"
#include "simserver.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

// The simulator's device is served over the network by ser2net, so the address added in the dialog
// reaches the simulator through a real TCP link, and the same address is later expected back from
// the link check and the search.
TEST_F(AppUiTest, ANetworkPortIsAddedCheckedFoundAppliedAndRemoved)
{
    TestSim sim;
    ASSERT_TRUE(sim.started());
    Ser2netServer server({{sim.devicePath(), true}});
    ASSERT_TRUE(server.started());
    TStructSetting loaded;
    ASSERT_TRUE(LoadIniSettings(ProgSettPath(), loaded));  // the file, as at start-up
    KktSession session;
    session.StructSett.PortSett.Name = QStringLiteral("ttyS1");
    session.StructSett.PortSett.Speed = 115200;
    session.StructSett.NumKKT = 1;
    TFormSett dialog(session, {QStringLiteral("ttyS1")});
    dialog.show();

    // address(0) and port(0) belong to the first and only device given to the server, and the
    // dialog is expected to turn the entered host and port into exactly this address string.
    const QString address = server.address(0);
    ModalAnswer<TFormNetPort> add([&](TFormNetPort& d) {
        d.edtHost->setText(QStringLiteral("касса 1"));
        d.edtPort->setText(QString::number(server.port(0)));
        d.btnAdd->click();
        EXPECT_TRUE(d.lblProblem->isVisible());
        EXPECT_TRUE(d.lblProblem->text().contains(QStringLiteral("пробел"))) << d.lblProblem->text().toStdString();
        EXPECT_EQ(d.lstPorts->count(), 0);
        d.cbbKind->setCurrentIndex(1);
        d.edtHost->setText(QStringLiteral("127.0.0.1"));
        d.btnAdd->click();
        EXPECT_EQ(d.lstPorts->count(), 1);
        EXPECT_FALSE(d.lblProblem->isVisible());
        SaveShot(d, QStringLiteral("netport"));
        d.btnClose->click();
    });
    // Closing the port dialog makes the new address the current port of the link dialog and stores
    // it in ProgSett.ini as the only network port, and leaves Button2 enabled.
    dialog.btnNetPort->click();
    ASSERT_EQ(add.count(), 1);
    EXPECT_EQ(dialog.ComboBox1->currentText(), address);
    EXPECT_EQ(LoadNetPorts(ProgSettPath()), QStringList{address});
    EXPECT_TRUE(dialog.Button2->isEnabled());

    // Button3 checks the link on the chosen address; texts() must hold the passed text and nothing
    // else.
    dialog.Button3->click();
    EXPECT_EQ(texts(), QStringList{LinkCheckPassedText()});

    // ttyS1 at index 0 is chosen before searching, so the search itself must come back to the
    // network address; it may run up to 30 s.
    dialog.ComboBox1->setCurrentIndex(0);
    dialog.Button4->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.SearchPanel->Running(); }, 30000));
    EXPECT_EQ(dialog.ComboBox1->currentText(), address);
    ASSERT_EQ(dialog.SearchPanel->FoundList->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.SearchPanel->FoundList->topLevelItem(0)->text(0), address);
    EXPECT_EQ(dialog.SearchPanel->FoundList->topLevelItem(0)->text(1), QStringLiteral("115200 бод"));
    SaveShot(dialog, QStringLiteral("settform_network_found"));
    dialog.Button2->click();
    EXPECT_EQ(session.StructSett.PortSett.Name, address);

    // The main window lists it after the serial ports from now on; removed, it is gone.
    EXPECT_EQ(ListedPorts({QStringLiteral("ttyS0")}, ProgSettPath()), (QStringList{QStringLiteral("ttyS0"), address}));
    // This dialog takes its list from ListedPorts, so the stored address is offered again; after
    // btnRemove, Ports() is back to ttyS1 alone and the ini file holds no network port.
    TFormSett again(session, ListedPorts({QStringLiteral("ttyS1")}, ProgSettPath()));
    again.show();
    ModalAnswer<TFormNetPort> remove([](TFormNetPort& d) {
        d.lstPorts->setCurrentRow(0);
        d.btnRemove->click();
        d.btnClose->click();
    });
    again.btnNetPort->click();
    ASSERT_EQ(remove.count(), 1);
    EXPECT_EQ(again.Ports(), QStringList{QStringLiteral("ttyS1")});
    EXPECT_TRUE(LoadNetPorts(ProgSettPath()).isEmpty());
}
