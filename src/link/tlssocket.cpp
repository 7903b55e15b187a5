/*
 * Runs an OpenSSL client session over an inner TcpSocket through two memory BIOs: fill() moves
 * bytes the inner socket received into the read buffer, and flush() sends what OpenSSL queued in
 * the write buffer. connect() loads the CA, certificate and key files into a fresh SSL_CTX, opens
 * the inner connection, then drives handshake() and, for TLS 1.3, awaitAcceptance() under one
 * deadline. The per-attempt State holds the SSL objects and two facts the static callbacks record
 * through the SSL's app data: the server's leaf certificate and the first session ticket.
 * Connect-time failures go through fail(), which records a SocketFailure, a TlsFailure and a
 * message and closes the inner socket.
 */
#include "link/tlssocket.h"

#include "link/deadline.h"

#include <QDir>
#include <QFile>
#include <array>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace {

// Size of the stack buffers that flush() and fill() move bytes through; larger amounts just take
// more loop turns.
constexpr int kChunk = 16 * 1024;

QString Native(const QString& file)
{
    // Shows file paths in messages with the system's separators, for example C:/x/ca.pem as
    // C:\x\ca.pem on Windows.
    return QDir::toNativeSeparators(file);
}

// OpenSSL's own words for the error at the top of its queue, which is then emptied.
QString SslErrorText()
{
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    // Code 0 means the queue was empty; that, or a code with no reason text, gives an empty
    // QString, which failHandshake() reads as no detail.
    const char* reason = code ? ERR_reason_error_string(code) : nullptr;
    return reason ? QString::fromLatin1(reason) : QString();
}

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    // A missing or unreadable file gives empty bytes rather than an error; the PEM parsing that
    // follows then finds nothing, and the caller reports that the file holds no PEM.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

BIO* MemoryOf(const QByteArray& bytes)
{
    // Read-only BIO over the array's own storage, not a copy, so the array must outlive the BIO;
    // each caller frees the BIO before its bytes go out of scope.
    return BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
}

QString TimeText(const ASN1_TIME* time)
{
    BIO* out = BIO_new(BIO_s_mem());
    ASN1_TIME_print(out, time);
    char* text = nullptr;
    // The memory BIO's data is not NUL-terminated, so the length returned here bounds the copy.
    const long n = BIO_get_mem_data(out, &text);
    const QString result = QString::fromLatin1(text, int(n));
    BIO_free(out);
    return result;
}

QString CommonName(X509* certificate)
{
    if (!certificate)
        return {};
    // Zero-filled, so a subject with no CN, where the lookup writes nothing, gives an empty name.
    std::array<char, 256> name{};
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name.data(), int(name.size()));
    return QString::fromUtf8(name.data());
}

// Alerts a TLS server sends when it does not accept the client's certificate.
bool RefusesOurCertificate(int reason)
{
    // Compares only the reason part of an error code, as ERR_GET_REASON extracts it in
    // failHandshake().
    switch (reason) {
    case SSL_R_SSLV3_ALERT_BAD_CERTIFICATE:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN:
    case SSL_R_SSLV3_ALERT_UNSUPPORTED_CERTIFICATE:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_REVOKED:
    case SSL_R_TLSV1_ALERT_UNKNOWN_CA:
    case SSL_R_TLSV1_ALERT_ACCESS_DENIED:
    case SSL_R_TLSV1_ALERT_DECRYPT_ERROR:
    case SSL_R_TLSV13_ALERT_CERTIFICATE_REQUIRED:
        return true;
    default:
        return false;
    }
}

// What OpenSSL says of bytes that are no TLS record at all.
bool NotTlsRecord(int reason)
{
    // Consulted only for SSL_ERROR_SSL; a match makes the failure NotTls rather than a generic TLS
    // error.
    switch (reason) {
    case SSL_R_WRONG_VERSION_NUMBER:
    case SSL_R_PACKET_LENGTH_TOO_LONG:
    case SSL_R_RECORD_LENGTH_MISMATCH:
    case SSL_R_UNKNOWN_PROTOCOL:
    case SSL_R_HTTP_REQUEST:
    case SSL_R_HTTPS_PROXY_REQUEST:
    case SSL_R_UNEXPECTED_RECORD:
    case SSL_R_UNEXPECTED_MESSAGE:
    case SSL_R_LENGTH_MISMATCH:
    case SSL_R_BAD_PACKET_LENGTH:
    case SSL_R_UNSUPPORTED_PROTOCOL:
        return true;
    default:
        return false;
    }
}

// Carries the key file into PassphraseCallback and brings back whether a passphrase was asked for
// and refused, so connect() can tell a file with no key, a declined prompt and a wrong passphrase
// apart.
struct PassphraseAsk {
    QString keyFile;
    bool asked = false;
    bool refused = false;  // the user gave none
};

// OpenSSL's pem_password_cb, called only for an encrypted key; the unnamed int is the read/write
// flag. Returning -1 aborts decryption.
int PassphraseCallback(char* buffer, int size, int, void* user)
{
    auto* ask = static_cast<PassphraseAsk*>(user);
    ask->asked = true;
    const std::optional<QByteArray> passphrase = TlsPassphrase(ask->keyFile);
    if (!passphrase) {
        ask->refused = true;
        return -1;
    }
    // Copied without a terminator and cut to the buffer: with size 1024 and a 12-byte passphrase,
    // 12 bytes are copied and 12 returned.
    const int n = std::min<int>(size, int(passphrase->size()));
    std::copy_n(passphrase->constData(), n, buffer);
    return n;
}

}  // namespace

// Made anew by each connect() and destroyed by close(); its address is the SSL's app data, which
// is how the static callbacks reach it.
struct TlsSocket::State {
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    BIO* in = nullptr;   // records from the server, for OpenSSL to read
    BIO* out = nullptr;  // records OpenSSL wrote, for the server
    // Set only once the handshake and, for TLS 1.3, acceptance have succeeded; send() and
    // receive() refuse to work while it is false.
    bool open = false;
    bool accepted = false;  // the server sent what it sends only after it checked our certificate
    QByteArray plainStart;  // the first bytes from the server, kept in case they are no TLS
    X509* server = nullptr;  // the server's own certificate, as it showed it

    ~State()
    {
        // Each free accepts null, so a State left half-built by a failed connect() is destroyed
        // the same way.
        X509_free(server);
        SSL_free(ssl);  // frees both buffers too
        SSL_CTX_free(context);
    }
};

// The server's certificate is kept as it is checked: when the check fails, OpenSSL keeps none, and the
// words need its names and dates.
int TlsSocket::verifyCallback(int ok, X509_STORE_CTX* store)
{
    // Recovers the SSL from the store context through OpenSSL's reserved ex-data index, then State
    // from the app data connect() set.
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* state = static_cast<State*>(SSL_get_app_data(ssl));
    // Depth 0 is the server's own certificate. Only the first one seen is kept, with an extra
    // reference so that it outlives the store context; State's destructor releases it.
    if (X509_STORE_CTX_get_error_depth(store) == 0 && !state->server) {
        state->server = X509_STORE_CTX_get_current_cert(store);
        X509_up_ref(state->server);
    }
    // OpenSSL's own verdict is returned unchanged: this callback records and never overrides
    // verification.
    return ok;
}

// A TLS 1.3 server sends its session tickets only after it has checked the client's certificate and
// Finished: the first ticket says we were let in.
int TlsSocket::newSessionCallback(SSL* ssl, SSL_SESSION*)
{
    // Set whatever the ticket holds; awaitAcceptance() checks this flag between reads.
    static_cast<State*>(SSL_get_app_data(ssl))->accepted = true;
    return 0;  // the session is not kept: one connection a run
}

// Takes ownership of the inner socket; nothing is opened until connect().
TlsSocket::TlsSocket(std::unique_ptr<TcpSocket> inner, const TlsFiles& files, const QString& host)
    : m_inner(std::move(inner)), m_files(files), m_host(host)
{
}

TlsSocket::~TlsSocket()
{
    // Sends close_notify only if a session is open, then closes the inner socket in every case.
    close();
}

// Marks any session closed so that send() and receive() refuse, but keeps State, so firstBytes()
// still answers after a failed connect. Always returns false, so callers can write return
// fail(...).
bool TlsSocket::fail(SocketFailure failure, TlsFailure tls, const QString& text)
{
    m_failure = failure;
    m_tlsFailure = tls;
    m_error = text;
    if (m_state)
        m_state->open = false;
    m_inner->close();
    return false;
}

bool TlsSocket::connect(const QList<TcpAddress>& addresses, int timeoutMs)
{
    // Any previous session is shut down and dropped before the failure fields are reset, so the
    // fields describe only this attempt.
    close();
    m_failure = SocketFailure::None;
    m_tlsFailure = TlsFailure::None;
    m_error.clear();
    m_ended = false;
    // One deadline for the whole connect: TCP connect, handshake and acceptance each get what is
    // left. With 5000 ms and a TCP connect that takes 1200 ms, TLS gets about 3800 ms.
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    // Errors left queued by earlier OpenSSL use would otherwise be read as this attempt's cause.
    ERR_clear_error();
    const QString problem = TlsFilesProblem(m_files);
    if (!problem.isEmpty())
        return fail(SocketFailure::Other, TlsFailure::Files, problem);

    m_state = std::make_unique<State>();
    State& s = *m_state;
    s.context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(s.context, TLS1_2_VERSION);
    // With SSL_VERIFY_PEER a server chain that fails verification aborts the handshake; the
    // callback only records the leaf.
    SSL_CTX_set_verify(s.context, SSL_VERIFY_PEER, &TlsSocket::verifyCallback);
    // OpenSSL calls the new-session callback only when client-side caching is on; nothing is
    // stored internally, so the callback serves only as the acceptance signal.
    SSL_CTX_set_session_cache_mode(s.context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(s.context, &TlsSocket::newSessionCallback);

    // The files are read here rather than by OpenSSL: a name of any alphabet opens on every system.
    const QByteArray caBytes = ReadAll(m_files.ca);
    BIO* caBio = MemoryOf(caBytes);
    int cas = 0;
    // Takes every certificate in the file; the loop stops at the end of the data or at the first
    // block that is not a certificate, and the error that leaves is cleared below.
    while (X509* ca = PEM_read_bio_X509(caBio, nullptr, nullptr, nullptr)) {
        // Counts only certificates the store accepted; the store holds its own reference, so the
        // local one is freed.
        cas += X509_STORE_add_cert(SSL_CTX_get_cert_store(s.context), ca) == 1;
        X509_free(ca);
    }
    BIO_free(caBio);
    ERR_clear_error();
    // With no CA in the store no server chain could verify, so the attempt ends here.
    if (cas == 0)
        return fail(SocketFailure::Other, TlsFailure::Files,
                    QStringLiteral("в файле %1 нет сертификата УЦ в формате PEM").arg(Native(m_files.ca)));

    const QByteArray certificateBytes = ReadAll(m_files.certificate);
    BIO* certificateBio = MemoryOf(certificateBytes);
    X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    // Only the first PEM block is the client certificate; the context keeps its own reference, so
    // the local one is freed at once.
    const bool certificateUsed = certificate && SSL_CTX_use_certificate(s.context, certificate) == 1;
    X509_free(certificate);
    // Intermediate certificates may follow the client's own.
    while (X509* chained = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr))
        SSL_CTX_add0_chain_cert(s.context, chained);
    BIO_free(certificateBio);
    ERR_clear_error();
    if (!certificateUsed)
        return fail(SocketFailure::Other, TlsFailure::Files,
                    QStringLiteral("в файле %1 нет сертификата в формате PEM").arg(Native(m_files.certificate)));

    QByteArray keyBytes = ReadAll(m_files.key);
    BIO* keyBio = MemoryOf(keyBytes);
    PassphraseAsk ask{m_files.key};
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, PassphraseCallback, &ask);
    BIO_free(keyBio);
    // The key file's bytes are overwritten as soon as parsing is done, whatever its outcome.
    keyBytes.fill('\0');
    ERR_clear_error();
    if (!key) {
        // Tested before asked, since a refusal always follows a question; asked without a refusal
        // means a passphrase was given and decryption failed.
        if (ask.refused)
            return fail(SocketFailure::Other, TlsFailure::Files,
                        QStringLiteral("ключ %1 защищён паролем, а пароль не введён").arg(Native(m_files.key)));
        if (ask.asked) {
            ForgetTlsPassphrase(m_files.key);
            return fail(SocketFailure::Other, TlsFailure::Files,
                        QStringLiteral("неверный пароль ключа %1").arg(Native(m_files.key)));
        }
        // Never asked and no key: the file holds no PEM private key at all.
        return fail(SocketFailure::Other, TlsFailure::Files,
                    QStringLiteral("в файле %1 нет ключа в формате PEM").arg(Native(m_files.key)));
    }
    // SSL_CTX_check_private_key confirms that the key matches the certificate loaded above; the
    // context keeps its own reference to the key.
    const bool keyUsed = SSL_CTX_use_PrivateKey(s.context, key) == 1 && SSL_CTX_check_private_key(s.context) == 1;
    EVP_PKEY_free(key);
    ERR_clear_error();
    if (!keyUsed)
        return fail(SocketFailure::Other, TlsFailure::Files,
                    QStringLiteral("ключ %1 не подходит к сертификату %2")
                        .arg(Native(m_files.key), Native(m_files.certificate)));

    // The SSL takes its CA store, certificate, key, verify mode and callbacks from the context.
    s.ssl = SSL_new(s.context);
    // Must precede the handshake: both static callbacks find State through this pointer.
    SSL_set_app_data(s.ssl, &s);
    s.in = BIO_new(BIO_s_mem());
    s.out = BIO_new(BIO_s_mem());
    // The SSL takes ownership of both BIOs, which State's destructor relies on.
    SSL_set_bio(s.ssl, s.in, s.out);
    SSL_set_connect_state(s.ssl);
    // The certificate must name the host as written: a DNS name, or an IP address among its addresses.
    const QByteArray host = m_host.toUtf8();
    // Verification then checks the certificate against this host; a mismatch comes back as
    // HOSTNAME_MISMATCH or IP_ADDRESS_MISMATCH in failHandshake().
    SSL_set1_host(s.ssl, host.constData());
    if (!m_host.contains(QLatin1Char(':')) && !m_host.at(m_host.size() - 1).isDigit())
        SSL_set_tlsext_host_name(s.ssl, host.constData());

    // The inner socket's failure and message pass through unchanged, with no TLS reason.
    if (!m_inner->connect(addresses, MsLeft(deadline)))
        return fail(m_inner->failure(), TlsFailure::None, m_inner->errorString());
    // handshake() has already recorded its failure through fail().
    if (!handshake(MsLeft(deadline)))
        return false;
    s.open = true;
    return true;
}

bool TlsSocket::flush(int timeoutMs)
{
    // Drains every byte queued in the write BIO to the inner socket, one chunk at a time, within
    // one deadline; an empty BIO returns true at once.
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    std::array<char, kChunk> chunk{};
    while (BIO_ctrl_pending(m_state->out) > 0) {
        const int n = BIO_read(m_state->out, chunk.data(), int(chunk.size()));
        if (n <= 0)
            break;
        if (!m_inner->send(reinterpret_cast<const uint8_t*>(chunk.data()), n, MsLeft(deadline))) {
            // m_ended is set only if the send left the inner socket closed; a plain time-out
            // leaves it false, which handshake() does not treat as fatal.
            m_ended = !m_inner->isOpen();
            m_failure = m_inner->failure();
            m_error = m_inner->errorString();
            return false;
        }
    }
    return true;
}

bool TlsSocket::fill(int ms)
{
    std::array<uint8_t, kChunk> chunk{};
    // -1 means the inner connection ended or broke, 0 that nothing arrived within ms.
    const int64_t n = m_inner->receive(chunk.data(), int64_t(chunk.size()), ms);
    if (n < 0) {
        m_ended = true;
        m_failure = m_inner->failure();
        m_error = m_inner->errorString();
        return false;
    }
    if (n == 0)
        return false;
    // plainStart grows only to 64 bytes across calls: with 40 kept and a 100-byte read, 24 more
    // are appended.
    constexpr int kKept = 64;
    if (m_state->plainStart.size() < kKept)
        m_state->plainStart.append(reinterpret_cast<const char*>(chunk.data()),
                                   int(std::min<int64_t>(n, kKept - m_state->plainStart.size())));
    // The memory BIO takes all n bytes; OpenSSL consumes them on its next read.
    BIO_write(m_state->in, chunk.data(), int(n));
    return true;
}

bool TlsSocket::handshake(int timeoutMs)
{
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    SSL* ssl = m_state->ssl;
    for (;;) {
        // Each call consumes what fill() supplied and queues output for flush(), until it
        // completes, fails or the deadline passes.
        const int r = SSL_do_handshake(ssl);
        const int error = r == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl, r);
        // Whatever OpenSSL wrote goes out, an alert of ours included.
        if (!flush(MsLeft(deadline)) && m_ended)
            return failEnded();
        if (r == 1)
            break;
        // Anything other than a wish for more input is classified by failHandshake().
        if (error != SSL_ERROR_WANT_READ)
            return failHandshake(error);
        if (!fill(MsLeft(deadline))) {
            if (m_ended)
                return failEnded();
            // A fill() that got nothing while time remains just loops; only an exhausted deadline
            // ends it, as NotTls, since no TLS reply came.
            if (MsLeft(deadline) == 0)
                return fail(SocketFailure::TimedOut, TlsFailure::NotTls,
                            QStringLiteral("сервер не ответил на TLS за %1 мс").arg(timeoutMs));
        }
    }
    // A TLS 1.2 server sends its Finished only after it has checked our certificate, so only TLS
    // 1.3 needs the extra wait.
    return SSL_version(ssl) < TLS1_3_VERSION || awaitAcceptance(MsLeft(deadline));
}

// In TLS 1.3 the client finishes first, and the server checks its certificate after: a refusal
// arrives after the handshake. So nothing is sent before the server's first ticket (or first data)
// shows that it let us in, or its alert or reset that it did not.
bool TlsSocket::awaitAcceptance(int timeoutMs)
{
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    SSL* ssl = m_state->ssl;
    std::array<char, 1> peek{};
    while (!m_state->accepted) {
        // SSL_peek processes incoming records, so tickets run newSessionCallback and alerts become
        // errors, without consuming application data, which stays for receive().
        const int r = SSL_peek(ssl, peek.data(), int(peek.size()));
        if (r > 0)
            return true;  // data can only follow acceptance
        const int error = SSL_get_error(ssl, r);
        if (error != SSL_ERROR_WANT_READ)
            return failHandshake(error);
        // A ticket can be processed by a peek that still reports WANT_READ, so the flag is checked
        // again before waiting for more.
        if (m_state->accepted)
            break;
        if (!fill(MsLeft(deadline))) {
            if (m_ended)
                return failEnded();
            // A server that gives no sign before the deadline is reported as TimedOut with
            // ClientRefused.
            if (MsLeft(deadline) == 0)
                return fail(SocketFailure::TimedOut, TlsFailure::ClientRefused,
                            QStringLiteral("сервер не подтвердил за %1 мс, что принял сертификат клиента")
                                .arg(timeoutMs));
        }
    }
    return true;
}

bool TlsSocket::failHandshake(int sslError)
{
    // Read before SslErrorText(), which clears the queue; both see the same newest entry.
    const unsigned long code = ERR_peek_last_error();
    const int reason = ERR_GET_REASON(code);
    const QString sslText = SslErrorText();
    SSL* ssl = m_state->ssl;
    // Stays X509_V_OK when no server certificate was checked, as when the peer spoke no TLS.
    const long verified = SSL_get_verify_result(ssl);
    // Null when the failure came before the server showed a certificate; the messages then fall
    // back to empty text.
    X509* server = m_state->server;
    // Problems with the server's certificate take precedence over every other reading of the
    // failure.
    if (reason == SSL_R_CERTIFICATE_VERIFY_FAILED || verified != X509_V_OK) {
        QString what;
        switch (verified) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            what = QStringLiteral("сертификат сервера просрочен (действовал до %1)")
                       .arg(server ? TimeText(X509_get0_notAfter(server)) : QString());
            break;
        case X509_V_ERR_CERT_NOT_YET_VALID:
            what = QStringLiteral("сертификат сервера ещё не действителен (с %1; верны ли часы компьютера?)")
                       .arg(server ? TimeText(X509_get0_notBefore(server)) : QString());
            break;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            what = QStringLiteral("сертификат сервера выдан не на %1, а на «%2»").arg(m_host, CommonName(server));
            break;
        // Every form of an untrusted chain reports the CA file as the expected signer.
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
            what = QStringLiteral("сертификат сервера не подписан УЦ из %1").arg(Native(m_files.ca));
            break;
        default:
            what = QStringLiteral("сертификат сервера не принят: %1")
                       .arg(QString::fromLatin1(X509_verify_cert_error_string(verified)));
            break;
        }
        return fail(SocketFailure::Other, TlsFailure::ServerCertificate, what);
    }
    // Reached only when the server's certificate passed, so a certificate alert here concerns
    // ours.
    if (RefusesOurCertificate(reason))
        return fail(SocketFailure::Other, TlsFailure::ClientRefused,
                    QStringLiteral("сервер не принял сертификат клиента %1 (%2)").arg(Native(m_files.certificate), sslText));
    // A protocol error before any server certificate arrived, or a reason of bytes that are no
    // record, means the peer speaks no TLS; other errors fall to the generic message.
    if (sslError == SSL_ERROR_SSL && (NotTlsRecord(reason) || !server))
        return fail(SocketFailure::Other, TlsFailure::NotTls, QStringLiteral("сервер отвечает не по TLS"));
    // A close_notify during the handshake counts as the connection ending.
    if (sslError == SSL_ERROR_ZERO_RETURN)
        return failEnded();
    return fail(SocketFailure::Other, TlsFailure::NotTls,
                sslText.isEmpty() ? QStringLiteral("ошибка TLS") : QStringLiteral("ошибка TLS: %1").arg(sslText));
}

// The connection ended before we were let in. Once the server has shown its certificate, the end can
// only be its refusal of ours (a device server resets rather than explain); before, it spoke no TLS.
bool TlsSocket::failEnded()
{
    // Keeps the reason flush() or fill() took from the inner socket, such as Reset or TimedOut; a
    // plain end becomes Closed.
    const SocketFailure how = m_failure == SocketFailure::None ? SocketFailure::Closed : m_failure;
    if (m_state->server)
        return fail(how, TlsFailure::ClientRefused,
                    QStringLiteral("сервер не принял сертификат клиента %1: он подписан не тем УЦ или его CN не "
                                   "разрешён на сервере (authdir)")
                        .arg(Native(m_files.certificate)));
    return fail(how, TlsFailure::NotTls, QStringLiteral("сервер закрыл соединение, не начав TLS"));
}

void TlsSocket::close()
{
    // Skipped when no session is open or the inner connection has already ended, with nowhere to
    // send the alert.
    if (m_state && m_state->open && !m_ended) {
        // A close_notify, so that the server sees an orderly end; no waiting for its answer.
        SSL_shutdown(m_state->ssl);
        // With a zero time-out the alert goes out only if the inner socket takes it without
        // waiting.
        flush(0);
    }
    m_inner->close();
    // Frees the SSL objects, the kept server certificate and firstBytes(); m_failure and m_error
    // stay for the caller.
    m_state.reset();
}

bool TlsSocket::isOpen() const
{
    return m_state && m_state->open && !m_ended && m_inner->isOpen();
}

bool TlsSocket::send(const uint8_t* data, int64_t size, int timeoutMs)
{
    if (!isOpen())
        return false;
    // The ciphertext is queued in the write BIO and leaves through flush() within the time-out; a
    // size of 0 only flushes.
    if (size > 0 && SSL_write(m_state->ssl, data, int(size)) != int(size)) {
        m_failure = SocketFailure::Reset;
        m_error = SslErrorText();
        m_state->open = false;
        return false;
    }
    // False here may be only a time-out; isOpen() tells whether the connection ended.
    return flush(timeoutMs);
}

int64_t TlsSocket::receive(uint8_t* data, int64_t max, int timeoutMs)
{
    // Checks only the session, not m_ended, so records already buffered can still be read after
    // the inner connection ended.
    if (!m_state || !m_state->open)
        return -1;
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Capped at INT32_MAX because SSL_read takes an int length.
        const int r = SSL_read(m_state->ssl, data, int(std::min<int64_t>(max, INT32_MAX)));
        if (r > 0)
            return r;
        const int error = SSL_get_error(m_state->ssl, r);
        flush(MsLeft(deadline));  // a key update may want an answer
        // close_notify from the server is an orderly end: Closed, with no message.
        if (error == SSL_ERROR_ZERO_RETURN) {
            m_failure = SocketFailure::Closed;
            m_error.clear();
            m_state->open = false;
            return -1;
        }
        if (error != SSL_ERROR_WANT_READ) {
            m_failure = SocketFailure::Reset;
            m_error = SslErrorText();
            m_state->open = false;
            return -1;
        }
        if (m_ended) {
            m_state->open = false;
            return -1;
        }
        if (!fill(MsLeft(deadline))) {
            if (m_ended) {
                m_state->open = false;
                return -1;
            }
            // 0 rather than -1: nothing arrived in time, and the session stays usable. With
            // timeoutMs 0 this is one SSL_read and one fill(0).
            if (MsLeft(deadline) == 0)
                return 0;
        }
    }
}

QByteArray TlsSocket::firstBytes() const
{
    // Survives a failed connect, since fail() keeps State; empty after close().
    return m_state ? m_state->plainStart : QByteArray();
}

int64_t TlsSocket::available() const
{
    // The inner part counts raw record bytes, not plaintext.
    return isOpen() ? SSL_pending(m_state->ssl) + m_inner->available() : 0;
}
