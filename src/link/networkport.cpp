#include "link/networkport.h"

#include "link/deadline.h"

#include <QSet>
#include <array>
#include <chrono>
#include <mutex>

namespace {

constexpr int kFirstBytesKept = 64;

// ser2net's words to a second client before it closes the connection.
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
    case SocketFailure::None:
    case SocketFailure::Other: break;
    }
    return PortOpenFailure::Unreachable;
}

}  // namespace

NetworkPort::NetworkPort(std::function<std::unique_ptr<TcpSocket>()> socketFactory)
    : m_socket(socketFactory())
{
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
    m_failure = PortOpenFailure::None;
    m_error.clear();
    m_first.clear();
    QString problem;
    if (!ParseNetPortName(name, m_address, problem))
        return fail(PortOpenFailure::Malformed, problem);
    const auto started = LinkClock::now();
    if (!m_socket->connect(m_address.host, m_address.port, m_totalMs))
        return fail(FailureOf(m_socket->failure()), m_socket->errorString());
    if (m_address.kind == NetPortKind::Rfc2217)
        m_telnet.emplace();
    m_opened = m_telnet ? negotiate(speed)
                        : knownRaw(std::chrono::duration_cast<std::chrono::milliseconds>(LinkClock::now() - started));
    return m_opened;
}

// A telnet server greets a new client at once; a frame sent to one through a tcp:// name would lose
// each lone 0xFF. So the first connection to an address in this program waits for a greeting, twice
// the connect's round trip and a little more; an address that stayed quiet is not asked again.
bool NetworkPort::knownRaw(std::chrono::milliseconds connectTime)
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
    pull(std::min<int>(m_totalMs, int(2 * connectTime.count()) + kGreetingMarginMs));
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

// The server's consent to the com port option is awaited (a server that says nothing is not one);
// the line settings go right after it in one write and need no acknowledgement, which some servers
// never send: the server applies them before the data that follows them.
bool NetworkPort::negotiate(int32_t speed)
{
    if (!send(m_telnet->Greeting()))
        return failClosed();
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(m_totalMs);
    for (;;) {
        const bool more = pull(MsLeft(deadline));
        if (m_failure != PortOpenFailure::None)
            return false;
        if (SaysBusy(m_first))
            return fail(PortOpenFailure::Busy, BusyText(m_first));
        if (m_telnet->dataFirst() || m_telnet->comPort() == TelnetSession::ComPort::Refused)
            return fail(PortOpenFailure::NoNegotiation, QString());
        if (m_telnet->comPort() == TelnetSession::ComPort::Accepted)
            break;
        if (!more && !m_socket->isOpen())
            return fail(PortOpenFailure::Closed, QString());
        if (!more)
            return fail(PortOpenFailure::NoNegotiation,
                        QStringLiteral("за %1 мс не пришло согласование").arg(m_totalMs));
    }
    if (!send(m_telnet->TakeReplies() + ComPortLineSettings(speed)))
        return failClosed();
    return true;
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

bool NetworkPort::send(const QByteArray& bytes)
{
    return bytes.isEmpty()
        || m_socket->send(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), m_totalMs);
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
    if (m_first.size() < kFirstBytesKept)
        m_first.append(m_data.mid(before, kFirstBytesKept - m_first.size()));
    if (!m_telnet)
        checkFirstBytes();
    if (m_telnet && !send(m_telnet->TakeReplies()))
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

// A server that closes a connection before a single data byte never passed anything on: it is busy
// with another client, or the line behind it is gone. ser2net says which in words first.
void NetworkPort::connectionClosed()
{
    m_socket->close();
    if (SaysBusy(m_first))
        fail(PortOpenFailure::Busy, BusyText(m_first));
    else if (m_first.isEmpty())
        fail(PortOpenFailure::Closed, QString());
}

void NetworkPort::purge()
{
    if (m_telnet)
        send(ComPortCommand(Telnet::kPurgeData, QByteArray(1, char(Telnet::kPurgeBoth))));
    while (m_socket->isOpen() && m_socket->available() > 0 && pull(0)) {
    }
    m_data.clear();
}

int64_t NetworkPort::write(const uint8_t* data, int64_t size)
{
    if (m_failure != PortOpenFailure::None || !m_socket->isOpen())
        return 0;
    const QByteArray bytes = m_telnet ? TelnetEscape(data, size)
                                      : QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    return send(bytes) ? size : 0;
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
        if (got >= max)
            break;
        int wait = MsLeft(deadline);
        if (got > 0)
            wait = std::min(wait, m_intervalMs);  // the interval time-out runs from the last byte on
        if (!pull(wait))
            break;
    }
    return m_failure == PortOpenFailure::None ? got : 0;
}

int NetworkPort::bytesQueued() const
{
    return int(m_data.size() + m_socket->available());
}
