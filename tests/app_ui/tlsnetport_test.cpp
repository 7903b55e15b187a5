// "Сетевой порт…" with a TLS address: the files it uses shown and checked, chosen ones kept in
// "ProgSett.ini" as file names and used by the link.
#include "appuitest.h"

#include "app/netports.h"
#include "app/settings.h"
#include "app/ui/netportform.h"
#include "link/tlsfiles.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Written(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    f.setPermissions(permissions);
    return path;
}

}  // namespace

TEST_F(AppUiTest, ATlsAddressShowsItsFilesChecksThemAndKeepsTheirNames)
{
    QTemporaryDir own;
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QString cert = Written(own.filePath(QStringLiteral("ivanov.crt")), "-----BEGIN CERTIFICATE-----\n", ownerOnly);
    const QString key = Written(own.filePath(QStringLiteral("ivanov.key")), "-----BEGIN PRIVATE KEY-----\n",
                                ownerOnly | QFile::ReadOther);
    const QString ca = Written(own.filePath(QStringLiteral("company-ca.crt")), "-----BEGIN CERTIFICATE-----\n", ownerOnly);

    TFormNetPort d(ProgSettPath());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_FALSE(d.grpTls->isVisible());
    d.cbbKind->setCurrentIndex(3);
    EXPECT_TRUE(d.grpTls->isVisible());
    // Until chosen, the default files beside the settings are the ones used, and they are not there yet.
    const QString folder = QFileInfo(ProgSettPath()).absoluteDir().filePath(QStringLiteral("tls"));
    EXPECT_EQ(d.edtCert->placeholderText(), QDir::toNativeSeparators(folder + QStringLiteral("/client.crt")));
    EXPECT_TRUE(d.lblTls->text().contains(QStringLiteral("нет файла"))) << d.lblTls->text().toStdString();

    d.edtHost->setText(QStringLiteral("kassa-12.shop.example"));
    d.edtPort->setText(QStringLiteral("7004"));
    d.edtCert->setText(cert);
    d.edtKey->setText(key);
    d.edtCa->setText(ca);
    // An edit by the user shows the state again.
    const auto touch = [&d] {
        QTest::keyClicks(d.edtCa, QStringLiteral(" "));
        QTest::keyClick(d.edtCa, Qt::Key_Backspace);
    };
    touch();
    EXPECT_TRUE(d.lblTls->text().contains(QStringLiteral("chmod 600"))) << d.lblTls->text().toStdString();
    QFile::setPermissions(key, ownerOnly);
    touch();
    EXPECT_TRUE(d.lblTls->text().startsWith(QStringLiteral("Файлы на месте"))) << d.lblTls->text().toStdString();
    QPixmap shot = d.grab();
    shot.save(QDir::temp().filePath(QStringLiteral("kkt-netport-tls.png")));

    d.btnAdd->click();
    const QString address = QStringLiteral("rfc2217+tls://kassa-12.shop.example:7004");
    ASSERT_EQ(d.lstPorts->count(), 1);
    EXPECT_EQ(d.lstPorts->item(0)->text(), address);
    EXPECT_EQ(TlsFilesFor(address), (TlsFiles{cert, key, ca}));
    const QHash<QString, TlsFiles> kept = LoadNetPortTls(ProgSettPath());
    EXPECT_EQ(kept.value(address), (TlsFiles{cert, key, ca}));

    // Opened again, the address chosen in the list shows its files.
    TFormNetPort again(ProgSettPath());
    again.lstPorts->setCurrentRow(0);
    EXPECT_EQ(again.cbbKind->currentIndex(), 3);
    EXPECT_EQ(again.edtKey->text(), QDir::toNativeSeparators(key));
    // Emptied fields bring back the default files.
    again.edtCert->clear();
    again.edtKey->clear();
    again.edtCa->clear();
    again.btnAdd->click();
    EXPECT_FALSE(LoadNetPortTls(ProgSettPath()).contains(address));
    EXPECT_EQ(TlsFilesFor(address).key, QDir(folder).filePath(QStringLiteral("client.key")));
}
