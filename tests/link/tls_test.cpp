/*
 * Tests the TLS link end to end: the fixture starts one simulated register per line, a ser2net
 * server with five TLS lines and one plain line in front of them, and test certificates, then
 * drives KktLink at those addresses. Client files come from SetTlsFilesOverride, or from the
 * default folder once it is cleared, and tests that change them put the fixture's client set back.
 * Refusals are checked by failure kind and by the words of the message. heard() sums the
 * simulators' request counts, which shows that no refused connection passed a frame on. A last
 * test connects with certificates made by the shipped script.
 */
#include "samplegrid.h"
#include "ser2netserver.h"
#include "simserver.h"
#include "testcerts.h"

#include "link/kktlink.h"
#include "link/tlsfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One ser2net with TLS lines, each with a server certificate of its own and a register behind it,
// and a plain line; clients are admitted by the authdir the test made.
class TlsLink : public ::testing::Test {
protected:
    // Indexes both sims and the server's lines: the constructor lists lines in this order, so
    // address(l) and sims[l] reach the same register, and kLines sizes the array.
    enum Line { Raw, Rfc2217, OtherName, Expired, NotYet, Plain, kLines };

    // Members are constructed in declaration order, so certs and sims exist before this
    // initializer calls line(), which reads both; server must stay declared after them. The sixth
    // entry has no tls or authdir and is the plain line.
    TlsLink()
        : server({line(0, QStringLiteral("box"), false), line(1, QStringLiteral("box"), true),
                  line(2, QStringLiteral("box-other-name"), false), line(3, QStringLiteral("box-expired"), false),
                  line(4, QStringLiteral("box-not-yet"), false), {sims[5].devicePath(), false}})
    {
        // Every client starts with the fixture's certificate, key and CA; the destructor clears
        // the override so it does not outlast the test.
        SetTlsFilesOverride(certs.client());
    }
    ~TlsLink() override { SetTlsFilesOverride({}); }

    // Builds a TLS line for sims[i] with the accepter for the named server certificate and the
    // shared authdir that admits clients; for example, line(1, "box", true) is the trusted RFC
    // 2217 line.
    Ser2netServer::Line line(int i, const QString& cert, bool rfc2217)
    {
        Ser2netServer::Line l{sims[i].devicePath(), rfc2217};
        l.tls = certs.accepter(cert);
        l.authdir = certs.authdir();
        return l;
    }
    bool ready() const
    {
        for (const TestSim& sim : sims)
            if (!sim.started())
                return false;
        return certs.made() && server.started();
    }
    QString address(Line l) const { return server.address(l); }

    KktCommandReport Status(const QString& address, int timeOutMs = 2000) { return StatusReport(link, address, timeOutMs); }
    // Sums the requests every simulator has answered. It walks the sims through a non-const this
    // because sim() is used on non-const sims.
    int heard() const
    {
        int n = 0;
        for (TestSim& sim : const_cast<TlsLink*>(this)->sims)
            n += sim.sim().requestCount();
        return n;
    }

    TestCerts certs;
    TestSim sims[kLines];
    Ser2netServer server;
    KktLink link;
};

TEST_F(TlsLink, ATrustedCertificateCarriesStatusAndGoodsByteForByteOverBothKinds)
{
    ASSERT_TRUE(ready());
    // A register reached without TLS gives the reference bytes that each TLS line must store for
    // the same write.
    TestSim direct;
    ASSERT_TRUE(direct.started());
    KktGoodsItem item = ItemWithFfBytes();
    uint16_t code = 7;
    ASSERT_EQ(link.KktGoods(direct.linkArgs(), KKT_WRITE, code, item), KKT_OK);
    const QByteArray expected = direct.sim().memory().goods[6];

    for (const Line l : {Raw, Rfc2217}) {
        SCOPED_TRACE(address(l).toStdString());
        const KktCommandReport status = Status(address(l));
        EXPECT_EQ(status.result, KKT_OK) << status.openError.toStdString();
        // Item and code are set again so each line gets exactly the input the direct write had.
        item = ItemWithFfBytes();
        code = 7;
        ASSERT_EQ(link.KktGoods(ArgsFor(address(l), 2000), KKT_WRITE, code, item), KKT_OK);
        EXPECT_EQ(sims[l].sim().memory().goods[6].toHex(' '), expected.toHex(' '));
        // The default files beside the settings serve as well as chosen ones.
        SetTlsFilesOverride({});
        SetTlsFolder(certs.dir());
        // Removed first because QFile::copy does not overwrite; the engineer pair then becomes the
        // default client files in the TLS folder.
        QFile::remove(certs.path(QStringLiteral("client.crt")));
        QFile::remove(certs.path(QStringLiteral("client.key")));
        ASSERT_TRUE(QFile::copy(certs.path(QStringLiteral("engineer.crt")), certs.path(QStringLiteral("client.crt"))));
        ASSERT_TRUE(QFile::copy(certs.path(QStringLiteral("engineer.key")), certs.path(QStringLiteral("client.key"))));
        EXPECT_EQ(Status(address(l)).result, KKT_OK);
        SetTlsFolder({});
        SetTlsFilesOverride(certs.client());
    }
}

TEST_F(TlsLink, EachRefusalIsNamedInWordsAndNothingReachesTheRegister)
{
    ASSERT_TRUE(ready());
    // Checks the port failure, the failure kind, and the expected words in both the raw error and
    // PortOpenFailureText's user-facing text.
    const auto expectRefusal = [this](const QString& address, PortOpenFailure failure, const QString& words) {
        const KktCommandReport r = Status(address);
        EXPECT_EQ(r.result, KKT_PORT_FAILED) << address.toStdString();
        EXPECT_EQ(r.openFailure, failure) << address.toStdString() << ": " << r.openError.toStdString();
        EXPECT_TRUE(r.openError.contains(words)) << r.openError.toStdString();
        EXPECT_TRUE(PortOpenFailureText(r.openFailure, r.openError).contains(words));
    };
    // The certificate names another host than the one dialled, and the message names both.
    expectRefusal(address(OtherName), PortOpenFailure::TlsServerCertificate,
                  QStringLiteral("выдан не на 127.0.0.1, а на «box.example»"));
    expectRefusal(address(Expired), PortOpenFailure::TlsServerCertificate,
                  QStringLiteral("сертификат сервера просрочен (действовал до Feb  1 00:00:00 2020 GMT)"));
    expectRefusal(address(NotYet), PortOpenFailure::TlsServerCertificate,
                  QStringLiteral("сертификат сервера ещё не действителен"));
    // Our CA file without the box's CA: the server is not ours.
    SetTlsFilesOverride({certs.client().certificate, certs.client().key, certs.path(QStringLiteral("other-ca.crt"))});
    expectRefusal(address(Raw), PortOpenFailure::TlsServerCertificate, QStringLiteral("не подписан УЦ из"));

    // The server's authdir lets in our CA's certificates with its CN only.
    for (const char* who : {"stranger", "foreign"}) {
        // Certificates the server's authdir does not admit must show as a client refusal from the
        // server, not as a local file error.
        SetTlsFilesOverride(certs.client(QString::fromLatin1(who)));
        expectRefusal(address(Rfc2217), PortOpenFailure::TlsClientRefused,
                      QStringLiteral("сервер не принял сертификат клиента"));
    }
    SetTlsFilesOverride(certs.client());

    // TLS to a plain port, plain to a TLS port: each says which name to write.
    QString plainTls = address(Plain);
    // The scheme becomes TLS on a plain port; the message must point back to the plain address.
    plainTls.replace(QStringLiteral("tcp://"), QStringLiteral("tcp+tls://"));
    const KktCommandReport tlsToPlain = Status(plainTls, 700);
    EXPECT_EQ(tlsToPlain.openFailure, PortOpenFailure::NotTls) << tlsToPlain.openError.toStdString();
    EXPECT_TRUE(tlsToPlain.openError.contains(QStringLiteral("укажите ") + address(Plain)));
    // Taken after the TLS-to-plain attempt, so only the attempts at TLS ports below count against
    // it.
    const int heardBefore = heard();
    QString plainToTls = address(Raw);
    plainToTls.replace(QStringLiteral("tcp+tls://"), QStringLiteral("tcp://"));
    // A TLS box closes without a word on a plain client's frame: the words give the likely cause.
    const KktCommandReport plainToTlsReport = Status(plainToTls);
    // The bare TCP connection opens, so this ends as no answer and the hint sits in brokenError
    // rather than openError.
    EXPECT_EQ(plainToTlsReport.result, KKT_NO_ANSWER);
    EXPECT_TRUE(plainToTlsReport.brokenError.contains(QStringLiteral("(порт TLS? укажите %1)").arg(address(Raw))))
        << plainToTlsReport.brokenError.toStdString();
    QString rfcToTls = address(Rfc2217);
    rfcToTls.replace(QStringLiteral("rfc2217+tls://"), QStringLiteral("rfc2217://"));
    // With no negotiation answer from a TLS port, the 500 ms wait ends as NoNegotiation carrying
    // the same hint.
    const KktCommandReport rfcToTlsReport = Status(rfcToTls, 500);
    EXPECT_EQ(rfcToTlsReport.openFailure, PortOpenFailure::NoNegotiation);
    EXPECT_TRUE(rfcToTlsReport.openError.contains(QStringLiteral("(порт TLS? укажите %1)").arg(address(Rfc2217))))
        << rfcToTlsReport.openError.toStdString();
    EXPECT_EQ(heard(), heardBefore) << "a refused connection passed a frame on";

    // The same register is still reached with the right name and files.
    EXPECT_EQ(Status(address(Raw)).result, KKT_OK);
}

TEST_F(TlsLink, OurOwnFilesAreCheckedBeforeAnyConnection)
{
    ASSERT_TRUE(certs.made());
    // Nothing listens here: a refusal in words about a file shows no connection was tried.
    const QString nowhere = QStringLiteral("rfc2217+tls://127.0.0.1:%1").arg(FreeLoopbackPort());
    const QString key = certs.path(QStringLiteral("engineer.key"));
    // Mode 604 lets others read the key; the message quotes those permissions and the chmod 600
    // command.
    ASSERT_TRUE(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    KktCommandReport r = Status(nowhere);
    EXPECT_EQ(r.openFailure, PortOpenFailure::TlsFiles);
    EXPECT_EQ(r.openError, QStringLiteral("файл ключа %1 доступен другим пользователям (права 604): выполните chmod 600 %1")
                               .arg(key));
    // Restored to 600 so the later steps fail for their own reason.
    ASSERT_TRUE(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner));

    SetTlsFilesOverride({certs.client().certificate, certs.path(QStringLiteral("stranger.key")), certs.client().ca});
    r = Status(nowhere);
    EXPECT_EQ(r.openFailure, PortOpenFailure::TlsFiles);
    EXPECT_TRUE(r.openError.contains(QStringLiteral("не подходит к сертификату"))) << r.openError.toStdString();

    SetTlsFilesOverride({certs.path(QStringLiteral("missing.crt")), certs.client().key, certs.client().ca});
    r = Status(nowhere);
    EXPECT_EQ(r.openError, QStringLiteral("нет файла %1 (сертификат клиента)").arg(certs.path(QStringLiteral("missing.crt"))));

    // A key with a passphrase opens with the one the prompt gives, and not without it.
    ASSERT_TRUE(certs.openssl({QStringLiteral("pkey"), QStringLiteral("-in"), QStringLiteral("engineer.key"),
                               QStringLiteral("-aes256"), QStringLiteral("-passout"), QStringLiteral("pass:секрет"),
                               QStringLiteral("-out"), QStringLiteral("locked.key")}));
    // Owner-only permissions keep the permission check from refusing the locked key before its
    // passphrase is tried.
    QFile::setPermissions(certs.path(QStringLiteral("locked.key")), QFile::ReadOwner | QFile::WriteOwner);
    SetTlsFilesOverride({certs.path(QStringLiteral("engineer.crt")), certs.path(QStringLiteral("locked.key")),
                         certs.path(QStringLiteral("ca.crt"))});
    SetTlsPassphrasePrompt([](const QString&) { return std::nullopt; });
    EXPECT_TRUE(Status(nowhere).openError.contains(QStringLiteral("защищён паролем, а пароль не введён")));
    SetTlsPassphrasePrompt([](const QString&) { return std::optional<QByteArray>("не тот"); });
    EXPECT_TRUE(Status(nowhere).openError.contains(QStringLiteral("неверный пароль ключа")));
    int asked = 0;
    // Counts prompts: the two status calls below must ask only once, since the passphrase is
    // remembered.
    SetTlsPassphrasePrompt([&asked](const QString&) {
        ++asked;
        return std::optional<QByteArray>(QStringLiteral("секрет").toUtf8());
    });
    // The key opened: what stops the port now is that nothing listens.
    EXPECT_EQ(Status(nowhere).openFailure, PortOpenFailure::Refused);
    EXPECT_EQ(Status(nowhere).openFailure, PortOpenFailure::Refused);
    EXPECT_EQ(asked, 1) << "a passphrase once given is asked no more in this process";
    // Clears the prompt and the remembered passphrase so neither reaches later tests.
    SetTlsPassphrasePrompt({});
    ForgetTlsPassphrase(certs.path(QStringLiteral("locked.key")));
}

// The box's configuration alone keeps out a TLS client that shows no certificate.
TEST_F(TlsLink, TheBoxRefusesAClientWithoutACertificate)
{
    ASSERT_TRUE(ready());
    // s_client is given the CA file but no client certificate, and -verify_return_error makes it
    // stop on an unverified server.
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("openssl"), {QStringLiteral("s_client"), QStringLiteral("-connect"),
                                             QStringLiteral("127.0.0.1:%1").arg(server.port(Raw)),
                                             QStringLiteral("-CAfile"), certs.path(QStringLiteral("ca.crt")),
                                             QStringLiteral("-verify_return_error"), QStringLiteral("-quiet")});
    ASSERT_TRUE(client.waitForStarted());
    client.write(QByteArray::fromHex("0200010101"));  // a status request's bytes, to be refused
    // End of input lets s_client finish once the box has dealt with the connection; the 10 s wait
    // bounds a hang.
    client.closeWriteChannel();
    ASSERT_TRUE(client.waitForFinished(10000));
    EXPECT_EQ(heard(), 0) << client.readAll().toStdString();
}

}  // namespace

namespace {

// Runs make-tls-certs.sh with --dir and the given words for up to 60 s. Success needs a normal
// exit with code 0, and a failure adds the script's merged output to the test report.
bool RunScript(const QString& dir, const QStringList& words)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(KKT_SOURCE_DIR "/scripts/make-tls-certs.sh"), QStringList{QStringLiteral("--dir"), dir} + words);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << p.readAll().toStdString();
    return ok;
}

}  // namespace

// The certificates of the shipped script, set up on the box as it prints, let the engineer in.
TEST(TlsScript, ABoxAndAnEngineerMadeByTheScriptConnect)
{
    QTemporaryDir dir;
    ASSERT_TRUE(RunScript(dir.path(), {QStringLiteral("ca"), QStringLiteral("ООО Сервис")}));
    ASSERT_TRUE(RunScript(dir.path(), {QStringLiteral("box"), QStringLiteral("127.0.0.1")}));
    ASSERT_TRUE(RunScript(dir.path(), {QStringLiteral("engineer"), QStringLiteral("ivanov")}));
    // The CA certificate goes under auth/<engineer>/allowed_certs, and openssl rehash adds the
    // hash-named links that OpenSSL uses to look up certificates in a folder.
    const QString allowed = dir.filePath(QStringLiteral("auth/ivanov/allowed_certs"));
    ASSERT_TRUE(QDir().mkpath(allowed));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("ca.crt")), allowed + QStringLiteral("/ca.crt")));
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("rehash"), allowed}), 0);

    TestSim sim;
    ASSERT_TRUE(sim.started());
    Ser2netServer::Line line{sim.devicePath(), true};
    line.tls = QStringLiteral("ssl(key=%1,cert=%2,clientauth)")
                   .arg(dir.filePath(QStringLiteral("box-127.0.0.1.key")), dir.filePath(QStringLiteral("box-127.0.0.1.crt")));
    line.authdir = dir.filePath(QStringLiteral("auth"));
    Ser2netServer server({line});
    ASSERT_TRUE(server.started());
    const QString engineer = dir.filePath(QStringLiteral("engineers/ivanov/"));
    SetTlsFilesOverride({engineer + QStringLiteral("client.crt"), engineer + QStringLiteral("client.key"),
                         engineer + QStringLiteral("ca.crt")});
    KktLink link;
    KktStatusInfo info;
    EXPECT_EQ(link.KktStatus(ArgsFor(server.address(0), 2000), info), KKT_OK);
    SetTlsFilesOverride({});
}
