#include "link/networkport.h"

#include "link/deadline.h"

#include <QSet>
#include <array>
#include <chrono>
#include <mutex>

namespace {

constexpr int kFirstBytesKept = 64;

// ser2net's words to a second client before it closes the connection.
const QByteArray kBusyText = QByteArrayLiteral("Port already in use");

bool SaysBusy(const QByteArray& first)
{
    return first.contains("already in use");
}

QString BusyText(const QByteArray& first)
{
    return QStringLiteral("сервер ответил «%1»").arg(QString::fromLatin1(first.trimmed()));
}

PortOpenFailure FailureOf(SocketFailure failure)
{
    switch (failure) {
    case SocketFailure::Unresolved: return PortOpenFailure::Unresolved;
    case SocketFailure::Refused: return PortOpenFailure::Refused;
    case SocketFailure::TimedOut: return PortOpenFailure::NoAnswer;
    case SocketFailure::Closed: return PortOpenFailure::Closed;
    case SocketFailure::None:
    case SocketFailure::Other:
    case SocketFailure::Reset: break;
    }
    return PortOpenFailure::Unreachable;
}

// How a connection in use ended, in words.
QString BrokenText(SocketFailure failure, const QString& systemText)
{
    if (failure == SocketFailure::Closed || systemText.isEmpty())
        return QStringLiteral("сервер закрыл соединение");
    return QStringLiteral("соединение разорвано (%1)").arg(systemText);
}

std::chrono::milliseconds Since(LinkClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(LinkClock::now() - start);
}

}  // namespace

NetworkPort::NetworkPort(std::function<std::unique_ptr<TcpSocket>()> socketFactory)
    : m_socketFactory(std::move(socketFactory)), m_socket(m_socketFactory())
{
}

void NetworkPort::chooseSocket(const QString& name)
{
    if (m_address.tls) {
        auto tls = std::make_unique<TlsSocket>(m_socketFactory(), TlsFilesFor(name), m_address.host);
        m_tls = tls.get();
        m_socket = std::move(tls);
    } else if (m_tls) {
        m_tls = nullptr;
        m_socket = m_socketFactory();
    }
}

// A connection not made: TCP's reasons, or TLS's.
bool NetworkPort::failConnect()
{
    const TlsFailure tls = m_tls ? m_tls->tlsFailure() : TlsFailure::None;
    const QString text = m_socket->errorString();
    switch (tls) {
    case TlsFailure::None: break;
    case TlsFailure::Files: return fail(PortOpenFailure::TlsFiles, text);
    case TlsFailure::ServerCertificate: return fail(PortOpenFailure::TlsServerCertificate, text);
    case TlsFailure::ClientRefused: return fail(PortOpenFailure::TlsClientRefused, text);
    case TlsFailure::NotTls: {
        const QByteArray first = m_tls->firstBytes();
        if (SaysBusy(first))
            return fail(PortOpenFailure::Busy, BusyText(first));
        // A telnet server greets at once; anything else may be either kind.
        NetPortAddress plain = m_address;
        plain.tls = false;
        if (!first.isEmpty() && uint8_t(first[0]) == Telnet::kIac)
            plain.kind = NetPortKind::Rfc2217;
        return fail(PortOpenFailure::NotTls, QStringLiteral("%1: укажите %2").arg(text, NetPortName(plain)));
    }
    }
    return fail(FailureOf(m_socket->failure()), text);
}

NetworkPort::~NetworkPort()
{
    close();
}

bool NetworkPort::fail(PortOpenFailure failure, const QString& text)
{
    close();
    m_failure = failure;
    m_error = text;
    return false;
}

bool NetworkPort::open(const QString& name, int32_t speed)
{
    close();
    m_opened = false;
    m_broken = false;
    m_failure = PortOpenFailure::None;
    m_error.clear();
    m_first.clear();
    m_received = 0;
    m_wrote = false;
    QString problem;
    if (!ParseNetPortName(name, m_address, problem))
        return fail(PortOpenFailure::Malformed, problem);
    chooseSocket(name);
    const auto started = LinkClock::now();
    const auto deadline = started + std::chrono::milliseconds(m_totalMs);
    QList<TcpAddress> addresses;
    if (!resolve(deadline, addresses))
        return false;
    const auto connecting = LinkClock::now();
    if (!m_socket->connect(addresses, MsLeft(deadline)))
        return failConnect();
    if (m_address.kind == NetPortKind::Rfc2217)
        m_telnet.emplace();
    m_opened = m_telnet ? negotiate(speed, deadline) : knownRaw(Since(connecting), deadline);
    return m_opened;
}

// Once a run: every reconnection of the run goes to the addresses found first.
bool NetworkPort::resolve(Deadline deadline, QList<TcpAddress>& addresses)
{
    const QString key = QStringLiteral("%1:%2").arg(m_address.host).arg(m_address.port);
    if (m_resolved && m_resolved->first == key) {
        addresses = m_resolved->second;
        return true;
    }
    const TcpResolution r = ResolveTcpHostWithin(m_address.host, m_address.port, MsLeft(deadline));
    if (r.addresses.isEmpty()) {
        const bool unknown = r.failure == SocketFailure::Unresolved || r.failure == SocketFailure::TimedOut;
        return fail(unknown ? PortOpenFailure::Unresolved : PortOpenFailure::Unreachable, r.error);
    }
    m_resolved.emplace(key, r.addresses);
    addresses = r.addresses;
    return true;
}

// A telnet server greets a new client at once; a frame sent to one through a tcp:// name would lose
// each lone 0xFF. So the first connection to an address in this program waits for a greeting, twice
// the connect's round trip and a little more; an address that stayed quiet is not asked again.
bool NetworkPort::knownRaw(std::chrono::milliseconds connectTime, Deadline deadline)
{
    static std::mutex guard;
    static QSet<QString> quiet;
    const QString key = NetPortName(m_address).toLower();
    {
        const std::lock_guard lock(guard);
        if (quiet.contains(key))
            return true;
    }
    constexpr int kGreetingMarginMs = 20;
    pull(std::min<int>(MsLeft(deadline), int(2 * connectTime.count()) + kGreetingMarginMs));
    if (m_failure != PortOpenFailure::None)
        return false;
    if (SaysBusy(m_first))
        return fail(PortOpenFailure::Busy, BusyText(m_first));
    if (!m_socket->isOpen())
        return failClosed();
    const std::lock_guard lock(guard);
    quiet.insert(key);
    return true;
}

// The server speaks first (an RFC 2217 server offers its options on connecting): a raw port behind
// an rfc2217:// name stays silent or sends data, and gets no telnet byte onto its line.
bool NetworkPort::awaitServerGreeting(Deadline deadline)
{
    while (!m_telnet->sawCommand() && !m_telnet->dataFirst() && MsLeft(deadline) > 0 && pull(MsLeft(deadline))) {
    }
    if (m_failure != PortOpenFailure::None)
        return false;
    if (SaysBusy(m_first))
        return fail(PortOpenFailure::Busy, BusyText(m_first));
    if (!m_socket->isOpen())
        return failClosed();
    if (m_telnet->dataFirst())
        return fail(PortOpenFailure::NoNegotiation, QStringLiteral("сервер прислал данные вместо согласования"));
    if (!m_telnet->sawCommand()) {
        // A TLS server waits for the client to speak first.
        NetPortAddress tls = m_address;
        tls.tls = true;
        const QString hint = m_address.tls ? QString() : QStringLiteral(" (порт TLS? укажите %1)").arg(NetPortName(tls));
        return fail(PortOpenFailure::NoNegotiation,
                    QStringLiteral("сервер молчит: за %1 мс не предложил согласование%2").arg(m_totalMs).arg(hint));
    }
    return true;
}

// The com port option and BINARY both ways must be agreed before a frame goes: without BINARY a
// server may mangle the frames' CR and NUL bytes. The line settings follow, and the server's answer
// to SET-BAUDRATE says the speed it really set.
bool NetworkPort::negotiate(int32_t speed, Deadline deadline)
{
    if (!awaitServerGreeting(deadline))
        return false;
    if (!send(m_telnet->Greeting() + m_telnet->TakeReplies(), MsLeft(deadline)))
        return failClosed();
    using State = TelnetSession::ComPort;
    const auto agreed = [this] {
        return m_telnet->comPort() == State::Accepted && m_telnet->binaryToServer() == State::Accepted
            && m_telnet->binaryFromServer() == State::Accepted;
    };
    const auto refused = [this] {
        return m_telnet->comPort() == State::Refused || m_telnet->binaryToServer() == State::Refused
            || m_telnet->binaryFromServer() == State::Refused;
    };
    while (!agreed() && !refused() && MsLeft(deadline) > 0 && pull(MsLeft(deadline))) {
    }
    if (m_failure != PortOpenFailure::None)
        return false;
    if (SaysBusy(m_first))
        return fail(PortOpenFailure::Busy, BusyText(m_first));
    if (m_telnet->dataFirst() || m_telnet->comPort() == State::Refused)
        return fail(PortOpenFailure::NoNegotiation, QString());
    if (refused())
        return fail(PortOpenFailure::NoBinary, QString());
    if (!agreed() && !m_socket->isOpen())
        return fail(PortOpenFailure::Closed, QString());
    if (!agreed())
        return fail(PortOpenFailure::NoNegotiation, QStringLiteral("за %1 мс не пришло согласование").arg(m_totalMs));
    m_telnet->forgetServerBaud();
    if (!send(m_telnet->TakeReplies() + ComPortLineSettings(speed), MsLeft(deadline)))
        return failClosed();
    return awaitBaud(speed, deadline);
}

bool NetworkPort::awaitBaud(int32_t speed, Deadline deadline)
{
    while (m_telnet->serverBaud() == 0 && MsLeft(deadline) > 0 && pull(MsLeft(deadline))) {
    }
    if (m_failure != PortOpenFailure::None)
        return false;
    if (m_telnet->serverBaud() == 0) {
        if (!m_socket->isOpen())
            return failClosed();
        return fail(PortOpenFailure::NoNegotiation,
                    QStringLiteral("за %1 мс сервер не подтвердил скорость %2 бод").arg(m_totalMs).arg(speed));
    }
    if (m_telnet->serverBaud() != uint32_t(speed))
        return fail(PortOpenFailure::Settings, QStringLiteral("сервер установил %1 бод вместо %2")
                                                   .arg(m_telnet->serverBaud())
                                                   .arg(speed));
    return true;
}

bool NetworkPort::setSpeed(int32_t speed)
{
    if (!isOpen() || m_broken || m_failure != PortOpenFailure::None)
        return false;
    if (!m_telnet)
        return true;  // the device server sets the line of a raw port
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(m_totalMs);
    const auto u = static_cast<uint32_t>(speed);
    QByteArray baud;  // four bytes, network order
    baud.append(char(u >> 24)).append(char(u >> 16)).append(char(u >> 8)).append(char(u));
    m_telnet->forgetServerBaud();
    if (!send(ComPortCommand(Telnet::kSetBaudrate, baud), MsLeft(deadline)))
        return false;
    return awaitBaud(speed, deadline);
}

// The server closed while we were still talking: what it said before says why.
bool NetworkPort::failClosed()
{
    while (pull(0)) {
    }
    if (m_failure != PortOpenFailure::None)
        return false;
    return fail(PortOpenFailure::Closed, QString());
}

void NetworkPort::close()
{
    m_socket->close();
    m_telnet.reset();
    m_data.clear();
}

void NetworkPort::setReadTimeouts(int intervalMs, int totalMs)
{
    m_intervalMs = intervalMs;
    m_totalMs = totalMs;
}

bool NetworkPort::send(const QByteArray& bytes, int timeoutMs)
{
    if (bytes.isEmpty())
        return true;
    if (m_socket->send(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), timeoutMs))
        return true;
    if (!m_socket->isOpen())
        connectionClosed();
    return false;
}

bool NetworkPort::pull(int ms)
{
    if (!m_socket->isOpen() || m_failure != PortOpenFailure::None)
        return false;
    std::array<uint8_t, 4096> chunk{};
    const int64_t n = m_socket->receive(chunk.data(), int64_t(chunk.size()), ms);
    if (n < 0) {
        connectionClosed();
        return false;
    }
    if (n == 0)
        return false;
    const int before = m_data.size();
    if (m_telnet)
        m_telnet->Feed(chunk.data(), n, m_data);
    else
        m_data.append(reinterpret_cast<const char*>(chunk.data()), int(n));
    m_received += m_data.size() - before;
    if (m_first.size() < kFirstBytesKept)
        m_first.append(m_data.mid(before, kFirstBytesKept - m_first.size()));
    if (!m_telnet)
        checkFirstBytes();
    if (m_received == m_first.size() && SaysBusy(m_first))
        fail(PortOpenFailure::Busy, BusyText(m_first));
    if (m_telnet && m_failure == PortOpenFailure::None && !send(m_telnet->TakeReplies(), m_totalMs))
        return false;
    return m_failure == PortOpenFailure::None;
}

// A telnet server greets with IAC and an option verb at once; a register's answer never starts so.
void NetworkPort::checkFirstBytes()
{
    if (m_first.size() < 2 || uint8_t(m_first[0]) != Telnet::kIac)
        return;
    const auto verb = uint8_t(m_first[1]);
    if (verb < Telnet::kSb || verb > Telnet::kDont)
        return;
    NetPortAddress telnet = m_address;
    telnet.kind = NetPortKind::Rfc2217;
    fail(PortOpenFailure::TelnetServer, QStringLiteral("укажите %1").arg(NetPortName(telnet)));
}

// A server that says it is busy never passed anything on: the port did not open. Any other end of a
// connection that was open breaks it: whatever went out may have reached the register.
void NetworkPort::connectionClosed()
{
    const SocketFailure how = m_socket->failure();
    const QString systemText = m_socket->errorString();
    m_socket->close();
    if (SaysBusy(m_first))
        fail(PortOpenFailure::Busy, BusyText(m_first));
    else if (!m_opened)
        fail(PortOpenFailure::Closed, QString());
    else if (!m_broken) {
        m_broken = true;
        m_error = BrokenText(how, systemText);
        if (closedByTlsServer(how)) {
            NetPortAddress tls = m_address;
            tls.tls = true;
            m_error += QStringLiteral(" сразу после запроса, не ответив ни байта (порт TLS? укажите %1)").arg(NetPortName(tls));
        }
    }
}

// A TLS device server takes a plain client's first frame for a broken handshake and closes in order
// without a word; a register's device server answers, or at least stays. Other causes look the same
// (a server restarted just then), and the request may have reached a register: the connection is
// broken as any other, its words only add the likely cause.
bool NetworkPort::closedByTlsServer(SocketFailure how) const
{
    return how == SocketFailure::Closed && !m_telnet && !m_address.tls && m_wrote && m_received == 0;
}

bool NetworkPort::mayBeBusyText() const
{
    return m_received == m_first.size() && m_first.size() < kBusyText.size() && kBusyText.startsWith(m_first);
}

void NetworkPort::purge()
{
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(m_totalMs);
    if (m_telnet)
        send(ComPortCommand(Telnet::kPurgeData, QByteArray(1, char(Telnet::kPurgeBoth))), m_totalMs);
    // One look even when nothing waits: a connection the server closed meanwhile shows only so.
    while (pull(0) && MsLeft(deadline) > 0) {
    }
    m_data.clear();
}

int64_t NetworkPort::write(const uint8_t* data, int64_t size)
{
    if (m_failure != PortOpenFailure::None || m_broken || !m_socket->isOpen())
        return 0;
    const QByteArray bytes = m_telnet ? TelnetEscape(data, size)
                                      : QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    if (!send(bytes, m_totalMs))
        return 0;
    m_wrote = true;
    return size;
}

int64_t NetworkPort::read(uint8_t* data, int64_t max)
{
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(m_totalMs);
    int64_t got = 0;
    for (;;) {
        const int64_t take = std::min<int64_t>(max - got, m_data.size());
        std::copy_n(m_data.constData(), take, data + got);
        m_data.remove(0, int(take));
        got += take;
        const int left = MsLeft(deadline);
        if (left == 0)
            break;
        // A device server reached through a relay or a tunnel says it is busy only after the request
        // went out: its words are not an answer, however short the answer expected.
        if (got >= max && !mayBeBusyText())
            break;
        const int wait = got > 0 ? std::min(left, m_intervalMs) : left;  // the interval runs from the last byte
        if (!pull(wait))
            break;
    }
    return m_failure == PortOpenFailure::None ? got : 0;
}

int NetworkPort::bytesQueued() const
{
    return int(m_data.size() + m_socket->available());
}
