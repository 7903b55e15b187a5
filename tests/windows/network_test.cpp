// Registers behind the real ser2net on 127.0.0.1, reached through Winsock: the command line's own
// program over raw TCP and RFC 2217, a goods item whose bytes include 0xFF, and a closed address.
// Each simulator is also a COM port, so what went over the network is read back over the line.
#include "cliexe.h"
#include "samplegrid.h"
#include "sevencommands.h"
#include "linkargs.h"
#include "winenv.h"

#include "link/kktlink.h"

#include <gtest/gtest.h>


// The addresses come from the environment, and each one is required, so the test skips rather than
// fails when one is missing.
TEST(WinNetwork, TheCommandLineReachesRegistersBehindSer2netOverBothKindsAndNamesAClosedAddress)
{
    const QString tcp = WinEnv("KKT_NET_TCP"), rfc2217 = WinEnv("KKT_NET_RFC2217"), closed = WinEnv("KKT_NET_CLOSED");
    REQUIRE_ENV(tcp);
    REQUIRE_ENV(rfc2217);
    REQUIRE_ENV(closed);
    // Raw TCP and RFC 2217 must each answer a plain status with exit code 0.
    for (const QString& address : {tcp, rfc2217}) {
        const CliExit status = RunCliExe({QStringLiteral("--port"), address, QStringLiteral("status")});
        EXPECT_EQ(status.code, 0) << address.toStdString() << ": " << status.err.toStdString();
    }
    const CliExit find = RunCliExe({QStringLiteral("find"), QStringLiteral("--ports"), QStringList{closed, rfc2217, tcp}.join(u',')});
    EXPECT_EQ(find.code, 0) << find.err.toStdString();
    // The closed address is listed first yet missing from the output, and find still exits 0. The
    // other two appear in the order given: RFC 2217 with 115200 and raw TCP with a dash.
    EXPECT_EQ(find.out, QStringLiteral("%1 115200\n%2 -\n").arg(rfc2217, tcp));
    // Given alone, the closed address fails status with code 1 and a message that nothing accepts
    // connections there.
    const CliExit refused = RunCliExe({QStringLiteral("--port"), closed, QStringLiteral("status")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("по адресу никто не принимает соединения"))) << refused.err.toStdString();
}

TEST(WinNetwork, AGoodsItemWithFfBytesWrittenOverTheNetworkReadsBackOverTheLine)
{
    const QString rfc2217 = WinEnv("KKT_NET_RFC2217"), line = ComPort("NET_RFC2217");
    REQUIRE_ENV(rfc2217);
    REQUIRE_ENV(line);
    KktLink link;
    // The seven commands over RFC 2217 must produce the same transcript as over a COM line.
    EXPECT_EQ(SevenCommandsTranscript(link, ArgsFor(rfc2217, 2000)), ExpectedSevenCommandsTranscript(WinEnv("KKT_SOURCE_DIR")));
    KktGoodsItem item = ItemWithFfBytes();
    uint16_t code = 11;
    ASSERT_EQ(link.KktGoods(ArgsFor(rfc2217, 2000), KKT_WRITE, code, item), KKT_OK);
    KktGoodsItem back;
    // The code is set to 11 again so the read asks for the same item whatever the write left in
    // the variable.
    code = 11;
    // The read goes over the simulator's own COM line, so the 0xFF bytes are checked on the device
    // and not just echoed by the network path.
    ASSERT_EQ(link.KktGoods(ArgsFor(line, 2000), KKT_READ, code, back), KKT_OK);
    EXPECT_EQ(back.name, item.name);
    EXPECT_EQ(back.barcode, item.barcode);
    EXPECT_EQ(back.price, item.price);
}

TEST(WinNetwork, AGoodsWriteOfTheCommandLineGoesOnThroughRestartsOfSer2net)
{
    const QString address = WinEnv("KKT_NET_RESTART"), flag = WinEnv("KKT_NET_RESTART_FLAG");
    const QString line = ComPort("NET_RESTART");
    REQUIRE_ENV(address);
    REQUIRE_ENV(flag);
    REQUIRE_ENV(line);
    constexpr int kItems = 1000;
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("goods.csv"));
    QByteArray text("Код товара,Наименование,Штрих-код,Признак маркировки,Цена,Секция,Количество\n");
    for (int i = 1; i <= kItems; ++i)
        text += QStringLiteral("%1,Товар %1 я,,,%2.50,1,\n").arg(i).arg(i % 97 + 1).toUtf8();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();

    QProcess cli;
    // The 5-second time-out per command gives the link room to reconnect after each restart.
    StartCliExe(cli, {QStringLiteral("--port"), address, QStringLiteral("--timeout"), QStringLiteral("5000"),
                      QStringLiteral("write"), QStringLiteral("goods"), QStringLiteral("--range"),
                      QStringLiteral("1-%1").arg(kItems), QStringLiteral("--input"), csv});
    // The device server restarts every half second while the write goes on.
    int restarts = 0;
    // Each 500 ms poll creates the flag file only when it is absent, so a new restart is counted
    // only after the previous flag has gone.
    while (!cli.waitForFinished(500)) {
        // waitForFinished returns false at once for a process that is not running, so without this
        // break the loop would spin.
        if (cli.state() != QProcess::Running)
            break;
        if (!QFile::exists(flag) && QFile(flag).open(QIODevice::WriteOnly))
            ++restarts;
        // 200 polls bound the wait at about 100 seconds.
        ASSERT_LT(restarts, 200) << "the write does not end";
    }
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    ASSERT_EQ(cli.exitCode(), 0) << err.toStdString();
    EXPECT_GE(restarts, 1);
    EXPECT_TRUE(err.contains(QStringLiteral("восстановлена"))) << err.toStdString();

    const CliExit back = RunCliExe({QStringLiteral("--port"), line, QStringLiteral("read"), QStringLiteral("goods"),
                                    QStringLiteral("--range"), QStringLiteral("1-%1").arg(kItems)});
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    for (int i : {1, 2, kItems / 2, kItems - 1, kItems})
        EXPECT_TRUE(back.out.contains(QStringLiteral("Товар %1 я,").arg(i))) << i;
    // " я," occurs once per written name, so a count of exactly 1000 rules out lost or duplicated
    // rows.
    EXPECT_EQ(back.out.count(QStringLiteral(" я,")), kItems);
}
