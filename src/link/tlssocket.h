#pragma once
#include "link/tcpsocket.h"
#include "link/tlsfiles.h"

#include <memory>

// Why a TLS connection was not made, beyond the TCP reasons of failure().
enum class TlsFailure {
    None,
    Files,              // our certificate, key or CA file: missing, unreadable, open to others, not matching
    ServerCertificate,  // the server's certificate: not of our CA, not for the host, expired, not yet valid
    ClientRefused,      // the server refused our certificate during the handshake
    NotTls,             // the other side does not speak TLS
};

// TLS over another connection, through OpenSSL with memory buffers: the inner socket carries the
// records, so every system's socket serves as it is, and every wait keeps to the caller's time-out.
// connect() returns only once the server's certificate chains to our CA and names the host, and the
// server has accepted ours; until then nothing of the caller's is sent. TLS 1.2 at least.
class TlsSocket final : public TcpSocket {
public:
    // `host` is the name or address the user wrote: the server's certificate must name it.
    TlsSocket(std::unique_ptr<TcpSocket> inner, const TlsFiles& files, const QString& host);
    ~TlsSocket() override;

    bool connect(const QList<TcpAddress>& addresses, int timeoutMs) override;
    void close() override;
    bool isOpen() const override;
    bool send(const uint8_t* data, int64_t size, int timeoutMs) override;
    int64_t receive(uint8_t* data, int64_t max, int timeoutMs) override;
    int64_t available() const override;
    SocketFailure failure() const override { return m_failure; }
    QString errorString() const override { return m_error; }

    TlsFailure tlsFailure() const { return m_tlsFailure; }
    // The first bytes the server sent, as they came: what a server that speaks no TLS said.
    QByteArray firstBytes() const;

private:
    struct State;
    static int verifyCallback(int ok, struct x509_store_ctx_st* store);
    static int newSessionCallback(struct ssl_st* ssl, struct ssl_session_st* session);
    bool fail(SocketFailure failure, TlsFailure tls, const QString& text);
    bool handshake(int timeoutMs);
    bool awaitAcceptance(int timeoutMs);
    bool flush(int timeoutMs);
    // Takes what the connection brings within `ms` into OpenSSL; false on silence or an end.
    bool fill(int ms);
    bool failHandshake(int sslError);
    bool failEnded();

    std::unique_ptr<TcpSocket> m_inner;
    TlsFiles m_files;
    QString m_host;
    std::unique_ptr<State> m_state;
    SocketFailure m_failure = SocketFailure::None;
    TlsFailure m_tlsFailure = TlsFailure::None;
    QString m_error;
    bool m_ended = false;  // the inner connection closed or broke
};
