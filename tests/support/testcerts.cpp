/*
 * Builds certificates and keys for TLS tests with the openssl command line, in a temporary folder.
 * It makes two self-signed authorities and several certificates signed by them. It also makes an
 * authority folder in which a ser2net accepter looks up client certificates. Every openssl call
 * runs in that folder, so bare file names land there. The first failed step reports a test failure
 * and ends the build, leaving m_made false; accepter() and client() give the file paths to hand to
 * ser2net and to the link.
 */
#include "testcerts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

TestCerts::TestCerts()
{
    m_made = make();
    if (!m_made)
        ADD_FAILURE() << "the test certificates were not made (scripts/install-deps.sh installs openssl)";
}

bool TestCerts::openssl(const QStringList& arguments) const
{
    QProcess p;
    // Relative names such as box.key resolve in the certificate folder because of this working
    // directory.
    p.setWorkingDirectory(dir());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    // A failure is a time-out after 30 seconds, a crash or a non-zero exit; the merged output goes
    // into the failure message.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << p.readAll().toStdString();
        return false;
    }
    return true;
}

bool TestCerts::makeCa(const QString& name)
{
    // Makes a self-signed EC P-256 certificate, valid for 30 days, whose CN is the name. It writes
    // name.key without a passphrase, and name.crt.
    return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                    name + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=%1").arg(name)});
}

// `start` and `end` (YYYYMMDDHHMMSSZ) set the validity outside today, which only openssl's `ca`
// command can: it wants a configuration and a database of its own.
bool TestCerts::makeSigned(const QString& name, const QString& ca, const QString& subject, const QString& san,
                           const QString& start, const QString& end)
{
    const QString key = name + QStringLiteral(".key");
    const QString csr = name + QStringLiteral(".csr");
    const QString crt = name + QStringLiteral(".crt");
    if (!openssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                  QStringLiteral("-keyout"), key, QStringLiteral("-out"), csr, QStringLiteral("-subj"), subject}))
        return false;
    QFile::setPermissions(path(key), QFile::ReadOwner | QFile::WriteOwner);
    const QString ext = name + QStringLiteral(".ext");
    QFile extFile(path(ext));
    if (!extFile.open(QIODevice::WriteOnly))
        return false;
    // With an empty san the extension line is blank, so only basicConstraints is set.
    extFile.write(QStringLiteral("[v3]\nbasicConstraints=CA:FALSE\n%1\n")
                      .arg(san.isEmpty() ? QString() : QStringLiteral("subjectAltName=") + san)
                      .toUtf8());
    extFile.close();
    // Without a start time, plain x509 signing is enough; -CAcreateserial makes the authority's
    // serial file on first use.
    if (start.isEmpty())
        return openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"),
                        ca + QStringLiteral(".crt"), QStringLiteral("-CAkey"), ca + QStringLiteral(".key"),
                        QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("30"),
                        QStringLiteral("-extfile"), ext, QStringLiteral("-extensions"), QStringLiteral("v3"),
                        QStringLiteral("-out"), crt});
    const QString db = name + QStringLiteral(".db");
    // openssl ca needs its database file to exist; this one starts empty.
    QFile(path(db)).open(QIODevice::WriteOnly);
    QFile config(path(name + QStringLiteral(".cnf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // The policy requires only a commonName. new_certs_dir=. makes openssl ca leave its copy of
    // each issued certificate in this folder.
    config.write(QStringLiteral("[ca]\ndefault_ca=this\n[this]\ndatabase=%1\nnew_certs_dir=.\nserial=%2.serial\n"
                                "default_md=sha256\npolicy=any\nunique_subject=no\n[any]\ncommonName=supplied\n")
                     .arg(db, name)
                     .toUtf8());
    config.close();
    QFile serial(path(name + QStringLiteral(".serial")));
    // Each name gets a serial file of its own.
    serial.open(QIODevice::WriteOnly);
    serial.write("1000\n");
    serial.close();
    // -batch stops openssl ca from asking for confirmation, and -notext leaves only the PEM block
    // in the output.
    return openssl({QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"), config.fileName(),
                    QStringLiteral("-in"), csr, QStringLiteral("-cert"), ca + QStringLiteral(".crt"),
                    QStringLiteral("-keyfile"), ca + QStringLiteral(".key"), QStringLiteral("-startdate"), start,
                    QStringLiteral("-enddate"), end, QStringLiteral("-extfile"), ext, QStringLiteral("-extensions"),
                    QStringLiteral("v3"), QStringLiteral("-notext"), QStringLiteral("-out"), crt});
}

bool TestCerts::make()
{
    if (!m_dir.isValid() || !makeCa(QStringLiteral("ca")) || !makeCa(QStringLiteral("other-ca")))
        return false;
    const QString ip = QStringLiteral("IP:127.0.0.1");
    const QString engineer = QStringLiteral("/CN=%1").arg(QLatin1String(kEngineer));
    if (!makeSigned(QStringLiteral("box"), QStringLiteral("ca"), QStringLiteral("/CN=box"), ip)
        || !makeSigned(QStringLiteral("box-other-name"), QStringLiteral("ca"), QStringLiteral("/CN=box.example"),
                       QStringLiteral("DNS:box.example"))
        || !makeSigned(QStringLiteral("box-expired"), QStringLiteral("ca"), QStringLiteral("/CN=box"), ip,
                       QStringLiteral("20200101000000Z"), QStringLiteral("20200201000000Z"))
        || !makeSigned(QStringLiteral("box-not-yet"), QStringLiteral("ca"), QStringLiteral("/CN=box"), ip,
                       QStringLiteral("20990101000000Z"), QStringLiteral("20990201000000Z"))
        || !makeSigned(QStringLiteral("engineer"), QStringLiteral("ca"), engineer, QString())
        || !makeSigned(QStringLiteral("stranger"), QStringLiteral("ca"), QStringLiteral("/CN=stranger"), QString())
        || !makeSigned(QStringLiteral("foreign"), QStringLiteral("other-ca"), engineer, QString()))
        return false;
    // The server lets in a certificate of our CA whose CN has a folder here.
    const QString allowed = QStringLiteral("authdir/%1/allowed_certs").arg(QLatin1String(kEngineer));
    // The allowed folder gets a copy of the main authority's certificate. openssl rehash adds the
    // hash-named links by which OpenSSL finds certificates in a folder.
    return QDir(dir()).mkpath(allowed)
        && QFile::copy(path(QStringLiteral("ca.crt")), path(allowed + QStringLiteral("/ca.crt")))
        && openssl({QStringLiteral("rehash"), path(allowed)});
}

QString TestCerts::accepter(const QString& name) const
{
    return QStringLiteral("ssl(key=%1,cert=%2,clientauth)")
        .arg(path(name + QStringLiteral(".key")), path(name + QStringLiteral(".crt")));
}

TlsFiles TestCerts::client(const QString& name) const
{
    // The order is certificate, key, then the main authority's certificate.
    return {path(name + QStringLiteral(".crt")), path(name + QStringLiteral(".key")), path(QStringLiteral("ca.crt"))};
}
