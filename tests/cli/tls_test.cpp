// kkt-cli to a register behind ser2net's TLS accepter: the engineer's files found beside the
// settings or named by options, and a key others may read refused before anything is sent.
#include "clirun.h"
#include "ser2netserver.h"
#include "testcerts.h"

#include <QDir>
#include <QFile>

namespace {

// Fixture with one ser2net line for m_sim, served through the TLS accepter and authdir that
// m_certs provides.
class TlsCliTest : public CliSimTest {
protected:
    // Line() reads m_certs, which works only because m_certs is declared before m_server and is
    // therefore built first.
    TlsCliTest() : m_server({Line()}) {}
    Ser2netServer::Line Line()
    {
        Ser2netServer::Line line{m_sim.devicePath(), true};
        line.tls = m_certs.accepter();
        line.authdir = m_certs.authdir();
        return line;
    }
    CliRun RunTls(const QStringList& words)
    {
        QStringList args = Link(words);
        // Keeps the "--port" option but points its value at the TLS server address.
        args[args.indexOf(QStringLiteral("--port")) + 1] = m_server.address(0);
        return RunTool(args);
    }

    TestCerts m_certs;
    Ser2netServer m_server;
};

}  // namespace

TEST_F(TlsCliTest, TheDefaultFilesBesideTheSettingsOrTheOptionsCarryAGoodsWrite)
{
    ASSERT_TRUE(m_certs.made() && m_sim.started() && m_server.started());
    // With no certificate files in place, status fails with 1 rather than a usage error.
    EXPECT_EQ(RunTls({"status"}).status, 1) << "no files in place yet";
    QDir(m_dir.path()).mkpath(QStringLiteral("tls"));
    // Puts the engineer's certificate and key under the client.* names, plus ca.crt, into a tls
    // folder, where the tool finds them with no options.
    for (auto [from, to] : {std::pair{"engineer.crt", "client.crt"}, {"engineer.key", "client.key"}, {"ca.crt", "ca.crt"}})
        ASSERT_TRUE(QFile::copy(m_certs.path(QLatin1String(from)), Path(QStringLiteral("tls/") + QLatin1String(to))));
    const CliRun status = RunTls({"status"});
    EXPECT_EQ(status.status, 0) << status.err.toStdString();

    const TlsFiles files = m_certs.client();
    const QString csv = File("goods.csv", GoodsCsv({{3, "2.50"}}, 5));
    const CliRun write = RunTls({"--tls-cert", files.certificate, "--tls-key", files.key, "--tls-ca", files.ca, "write",
                                 "goods", "--input", csv});
    EXPECT_EQ(write.status, 0) << write.err.toStdString();
    EXPECT_EQ(m_sim.sim().goods(3).price, "250");
    EXPECT_EQ(m_sim.sim().goodsCount(), 5);
}

TEST_F(TlsCliTest, AKeyOthersMayReadIsRefusedWithHowToFixIt)
{
    ASSERT_TRUE(m_certs.made() && m_sim.started() && m_server.started());
    const TlsFiles files = m_certs.client();
    // The key becomes readable by its group (0640), which the tool must reject.
    ASSERT_TRUE(QFile::setPermissions(files.key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const int before = m_sim.sim().requestCount();
    const CliRun run = RunTls({"--tls-cert", files.certificate, "--tls-key", files.key, "--tls-ca", files.ca, "status"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE((run.out + run.err).contains(QStringLiteral("выполните chmod 600 %1").arg(files.key)))
        << run.out.toStdString() << run.err.toStdString();
    // An unchanged request count proves the refusal happened before anything was sent.
    EXPECT_EQ(m_sim.sim().requestCount(), before);
    EXPECT_EQ(RunTls({"--tls-key", "", "status"}).status, 2) << "an empty option is a usage error";
}
