#pragma once
#include "link/tlsfiles.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A company's certificates made for one test with the openssl command, never a key from outside: a
// CA, device server certificates (one for 127.0.0.1, one for another name, one expired, one not yet
// valid), engineers' certificates (the CN the server allows, another CN, one of another CA), and the
// server's authdir that lets the allowed CN in.
class TestCerts {
public:
    // The CN a device server lets in.
    static constexpr const char* kEngineer = "engineer-1";

    TestCerts();
    bool made() const { return m_made; }  // a failure is also reported as a test failure
    QString dir() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString authdir() const { return path(QStringLiteral("authdir")); }

    // The accepter's TLS part for the server certificate `name` ("box", "box-other-name",
    // "box-expired", "box-not-yet"): "ssl(key=…,cert=…,clientauth)".
    QString accepter(const QString& name = QStringLiteral("box")) const;
    // The client files of engineer `name` ("engineer", "stranger" (another CN), "foreign" (another
    // CA)), checked against our CA.
    TlsFiles client(const QString& name = QStringLiteral("engineer")) const;

    // Runs openssl with `arguments` in the folder; false (with a test failure) when it fails.
    bool openssl(const QStringList& arguments) const;

private:
    bool make();
    bool makeCa(const QString& name);
    bool makeSigned(const QString& name, const QString& ca, const QString& subject, const QString& san,
                    const QString& start = QString(), const QString& end = QString());

    QTemporaryDir m_dir;
    bool m_made = false;
};
