// A whole address pasted into "Хост" of "Сетевой порт…" is taken apart into kind, host and port;
// characters typed one by one are left alone until the field is left.
#include "appuitest.h"

#include "app/settings.h"
#include "app/ui/netportform.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

TEST_F(AppUiTest, AnAddressPastedIntoTheHostFieldFillsKindHostAndPort)
{
    TFormNetPort d(ProgSettPath());
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    const auto paste = [&d](const QString& text) {
        d.edtHost->clear();
        d.edtPort->clear();
        d.edtHost->setFocus();
        QApplication::clipboard()->setText(text);
        d.edtHost->paste();
    };
    paste(QStringLiteral("rfc2217://kassa-12.vpn:7002"));
    EXPECT_EQ(d.cbbKind->currentIndex(), 1);
    EXPECT_EQ(d.edtHost->text(), QStringLiteral("kassa-12.vpn"));
    EXPECT_EQ(d.edtPort->text(), QStringLiteral("7002"));

    paste(QStringLiteral("rfc2217+tls://kassa-12.vpn:7004"));
    EXPECT_EQ(d.cbbKind->currentIndex(), 3);
    EXPECT_EQ(d.edtPort->text(), QStringLiteral("7004"));

    paste(QStringLiteral(" tcp://[fd00::5]:7001 "));
    EXPECT_EQ(d.cbbKind->currentIndex(), 0);
    EXPECT_EQ(d.edtHost->text(), QStringLiteral("fd00::5"));
    EXPECT_EQ(d.edtPort->text(), QStringLiteral("7001"));

    // Without a scheme the kind stays as chosen.
    d.cbbKind->setCurrentIndex(1);
    paste(QStringLiteral("10.8.0.12:7003"));
    EXPECT_EQ(d.cbbKind->currentIndex(), 1);
    EXPECT_EQ(d.edtHost->text(), QStringLiteral("10.8.0.12"));
    EXPECT_EQ(d.edtPort->text(), QStringLiteral("7003"));
    d.btnAdd->click();
    ASSERT_EQ(d.lstPorts->count(), 1);
    EXPECT_EQ(d.lstPorts->item(0)->text(), QStringLiteral("rfc2217://10.8.0.12:7003"));

    // Typed by hand, a host with a port is taken apart only when the field is left.
    d.edtHost->clear();
    d.edtPort->clear();
    QTest::keyClicks(d.edtHost, QStringLiteral("shop:70"));
    EXPECT_EQ(d.edtHost->text(), QStringLiteral("shop:70"));
    d.edtPort->setFocus();
    EXPECT_EQ(d.edtHost->text(), QStringLiteral("shop"));
    EXPECT_EQ(d.edtPort->text(), QStringLiteral("70"));
    // An IPv6 address alone is a host, not a host and a port.
    paste(QStringLiteral("fd00::5"));
    EXPECT_EQ(d.edtHost->text(), QStringLiteral("fd00::5"));
    EXPECT_TRUE(d.edtPort->text().isEmpty());
}
