// kkt-cli.exe to a register behind ser2net's TLS accepter, through Winsock and the static OpenSSL:
// the engineer's files named by options, a goods write read back over the register's COM line, a CA
// that did not sign the box, and a key that everyone may read.
#include "cliexe.h"
#include "linkargs.h"
#include "winenv.h"

#include "link/kktlink.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList Files(const QString& dir, const QString& key = QString(), const QString& ca = QString())
{
    const QDir d(dir);
    return {QStringLiteral("--tls-cert"), QDir::toNativeSeparators(d.filePath(QStringLiteral("client.crt"))),
            QStringLiteral("--tls-key"), key.isEmpty() ? QDir::toNativeSeparators(d.filePath(QStringLiteral("client.key"))) : key,
            QStringLiteral("--tls-ca"), ca.isEmpty() ? QDir::toNativeSeparators(d.filePath(QStringLiteral("ca.crt"))) : ca};
}

}  // namespace

TEST(WinTls, TheCommandLineWritesGoodsOverRfc2217InsideTlsAndNamesEachRefusal)
{
    const QString address = WinEnv("KKT_NET_TLS"), dir = WinEnv("KKT_TLS_DIR"), openKey = WinEnv("KKT_TLS_OPEN_KEY");
    const QString line = ComPort("NET_TLS");
    REQUIRE_ENV(address);
    REQUIRE_ENV(dir);
    REQUIRE_ENV(openKey);
    REQUIRE_ENV(line);
    const CliExit status = RunCliExe(Files(dir) + QStringList{QStringLiteral("--port"), address, QStringLiteral("status")});
    EXPECT_EQ(status.code, 0) << status.err.toStdString();

    QTemporaryDir work;
    const QString csv = work.filePath(QStringLiteral("goods.csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("Код товара,Наименование,Штрих-код,Признак маркировки,Цена,Секция,Количество\n"
                              "5,Варенье яблочное я,9999999999999,,350.50,1,\n")
                   .toUtf8());
    file.close();
    const CliExit write = RunCliExe(Files(dir) + QStringList{QStringLiteral("--port"), address, QStringLiteral("write"),
                                                             QStringLiteral("goods"), QStringLiteral("--input"), csv});
    EXPECT_EQ(write.code, 0) << write.err.toStdString();
    KktLink link;
    KktGoodsItem back;
    uint16_t code = 5;
    ASSERT_EQ(link.KktGoods(ArgsFor(line, 2000), KKT_READ, code, back), KKT_OK);
    EXPECT_EQ(back.name, QStringLiteral("Варенье яблочное я"));
    EXPECT_EQ(back.barcode, QStringLiteral("9999999999999"));

    // The engineer's own certificate as the CA: the box's certificate is not signed by it.
    const QString notCa = QDir::toNativeSeparators(QDir(dir).filePath(QStringLiteral("client.crt")));
    const CliExit foreign = RunCliExe(Files(dir, QString(), notCa) + QStringList{QStringLiteral("--port"), address,
                                                                                 QStringLiteral("status")});
    EXPECT_EQ(foreign.code, 1);
    EXPECT_TRUE((foreign.out + foreign.err).contains(QStringLiteral("сертификат сервера не подписан УЦ")))
        << foreign.out.toStdString() << foreign.err.toStdString();

    // Wine shows a key others may read on Linux as readable by Everyone.
    const CliExit open = RunCliExe(Files(dir, openKey) + QStringList{QStringLiteral("--port"), address, QStringLiteral("status")});
    EXPECT_EQ(open.code, 1);
    EXPECT_TRUE((open.out + open.err).contains(QStringLiteral("доступен другим пользователям")))
        << open.out.toStdString() << open.err.toStdString();
}
