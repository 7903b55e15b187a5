/*
 * Gives the link TCP over POSIX sockets: ResolveTcpHost turns a host and port into addresses,
 * connect tries them in turn within one time budget, and send and receive wait in poll for their
 * own time-outs. A connection that breaks while in use is closed at once, with failure and
 * errorString keeping why, so isOpen turns false and later calls return at once. Each failure
 * carries a kind: refused, timed out, closed, reset, unresolved or other.
 */
#include "link/tcpsocket.h"

#include "link/deadline.h"

#include <QByteArray>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// A dead peer (a device server switched off, a VPN gone) is found after 5 s of silence and three
// unanswered probes a second apart, instead of the system's two hours.
void SetKeepAlive(int fd)
{
    int on = 1;
    int idle = 5;
    int interval = 1;
    int count = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// BSD sockets: a non-blocking connect finished by poll, send with MSG_NOSIGNAL (a server that has
// closed must not kill the program with SIGPIPE), SOCK_CLOEXEC so that no program started meanwhile
// keeps the connection (and the device server's line) alive.
class PosixTcpSocket final : public TcpSocket {
public:
    ~PosixTcpSocket() override { close(); }

    bool connect(const QList<TcpAddress>& addresses, int timeoutMs) override;
    void close() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool isOpen() const override { return m_fd >= 0; }
    bool send(const uint8_t* data, int64_t size, int timeoutMs) override;
    int64_t receive(uint8_t* data, int64_t max, int timeoutMs) override;
    int64_t available() const override
    {
        int n = 0;
        return m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &n) == 0 ? n : 0;
    }
    SocketFailure failure() const override { return m_failure; }
    QString errorString() const override { return m_error; }

private:
    bool fail(SocketFailure failure, const QString& text)
    {
        close();
        m_failure = failure;
        m_error = text;
        return false;
    }
    // The connection broke while in use: closed, with the reason kept.
    void broke(int error)
    {
        // Error 0 is the peer's orderly close; any other value is a reset with the system's text.
        fail(error == 0 ? SocketFailure::Closed : SocketFailure::Reset, error == 0 ? QString() : ErrnoText(error));
    }
    // One address: true when connected; otherwise the socket is closed and `error` holds errno.
    bool tryAddress(const TcpAddress& address, LinkClock::time_point deadline, int& error);

    int m_fd = -1;
    SocketFailure m_failure = SocketFailure::None;
    QString m_error;
};

bool PosixTcpSocket::tryAddress(const TcpAddress& a, LinkClock::time_point deadline, int& error)
{
    // Non-blocking from the start, so connect returns EINPROGRESS and the wait below is bounded by
    // the deadline.
    const int fd = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        error = errno;
        return false;
    }
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SetKeepAlive(fd);
    const auto* address = reinterpret_cast<const sockaddr*>(a.sockaddr.constData());
    if (::connect(fd, address, socklen_t(a.sockaddr.size())) != 0) {
        if (errno != EINPROGRESS) {
            error = errno;
            ::close(fd);
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        int ready = 0;
        do
            ready = ::poll(&p, 1, MsLeft(deadline));
        while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            error = ETIMEDOUT;
            ::close(fd);
            return false;
        }
        socklen_t len = sizeof error;
        // Once the socket is writable, SO_ERROR holds the connect's outcome; a nonzero value such
        // as ECONNREFUSED is passed back in `error`.
        if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
            if (ready < 0)
                error = errno;
            ::close(fd);
            return false;
        }
    }
    // Also reached when connect succeeds at once, without waiting.
    m_fd = fd;
    return true;
}

bool PosixTcpSocket::connect(const QList<TcpAddress>& addresses, int timeoutMs)
{
    close();
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    // With no addresses, or no time left, nothing is tried and the failure is TimedOut.
    int error = ETIMEDOUT;
    bool refused = false;
    for (int i = 0; i < addresses.size() && MsLeft(deadline) > 0; ++i) {
        // Each address gets an equal share of the time left, so time a quick failure leaves passes
        // on: of 3000 ms for three addresses the first gets 1000; if it is refused after 10 ms the
        // second gets 2990 / 2 = 1495.
        const int share = MsLeft(deadline) / int(addresses.size() - i);
        if (tryAddress(addresses[i], LinkClock::now() + std::chrono::milliseconds(share), error))
            break;
        // Only the last error survives the loop; this flag remembers a refusal from any address.
        refused = refused || error == ECONNREFUSED;
    }
    if (m_fd >= 0) {
        m_failure = SocketFailure::None;
        m_error.clear();
        return true;
    }
    // One address that refused says more than another that did not answer.
    if (refused)
        error = ECONNREFUSED;
    const SocketFailure kind = error == ECONNREFUSED ? SocketFailure::Refused
        : error == ETIMEDOUT                          ? SocketFailure::TimedOut
                                                      : SocketFailure::Other;
    return fail(kind, ErrnoText(error));
}

bool PosixTcpSocket::send(const uint8_t* data, int64_t size, int timeoutMs)
{
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    int64_t done = 0;
    while (m_fd >= 0 && done < size) {
        const ssize_t n = ::send(m_fd, data + done, static_cast<size_t>(size - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            broke(errno);
            return false;
        }
        pollfd p{m_fd, POLLOUT, 0};
        const int left = MsLeft(deadline);
        // Running out of time returns false but keeps the connection open; errors below close it.
        if (left == 0 || ::poll(&p, 1, left) <= 0)
            return false;
        // The socket's pending error gives the reason; with none found, EPIPE stands for it.
        if (p.revents & (POLLERR | POLLNVAL)) {
            int error = 0;
            socklen_t len = sizeof error;
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len);
            broke(error != 0 ? error : EPIPE);
            return false;
        }
    }
    // A socket closed on entry sends nothing, so this is false unless size is 0.
    return done == size;
}

int64_t PosixTcpSocket::receive(uint8_t* data, int64_t max, int timeoutMs)
{
    // Returns the bytes read, 0 when the time-out passed with nothing, or -1 once the connection
    // is closed or broken.
    if (m_fd < 0)
        return -1;
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const ssize_t n = ::recv(m_fd, data, static_cast<size_t>(max), 0);
        if (n > 0) {
            // Acknowledged at once: a server that leaves Nagle on (ser2net does) holds its next small
            // segment, the register's answer, until then, and a delayed ACK costs 40 ms.
            int on = 1;
            ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
            return n;
        }
        if (n == 0) {
            broke(0);
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            broke(errno);
            return -1;
        }
        const int left = MsLeft(deadline);
        if (left == 0)
            return 0;
        pollfd p{m_fd, POLLIN, 0};
        // Readiness, or a poll error, goes back to recv, which reports the socket's actual state.
        if (::poll(&p, 1, left) == 0)
            return 0;
    }
}

}  // namespace

TcpResolution ResolveTcpHost(const QString& host, uint16_t port)
{
    TcpResolution r;
    addrinfo hints{};
    // AF_UNSPEC asks for IPv4 and IPv6 addresses alike; connect tries them in the order listed
    // here.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (resolved != 0) {
        // EAI_SYSTEM keeps its cause in errno; every other code takes gai_strerror's text and
        // counts as unresolved.
        r.failure = resolved == EAI_SYSTEM ? SocketFailure::Other : SocketFailure::Unresolved;
        r.error = resolved == EAI_SYSTEM ? ErrnoText(errno) : QString::fromLocal8Bit(gai_strerror(resolved));
        return r;
    }
    for (const addrinfo* a = found; a; a = a->ai_next)
        r.addresses.append({a->ai_family, QByteArray(reinterpret_cast<const char*>(a->ai_addr), int(a->ai_addrlen))});
    ::freeaddrinfo(found);
    return r;
}

std::unique_ptr<TcpSocket> CreateTcpSocket()
{
    return std::make_unique<PosixTcpSocket>();
}
