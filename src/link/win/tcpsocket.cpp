#include "link/tcpsocket.h"

#include "link/deadline.h"

// Winsock's headers come before anything that includes windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "link/win/winerror.h"

#include <QByteArray>
#include <chrono>

namespace {

timeval Timeval(int ms)
{
    return timeval{ms / 1000, (ms % 1000) * 1000};
}

// Winsock is started once for the program's life: the port opens and closes with every command.
bool WinsockStarted()
{
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Winsock 2: getaddrinfo, a non-blocking connect finished by select, closesocket.
class WinTcpSocket final : public TcpSocket {
public:
    ~WinTcpSocket() override { close(); }

    bool connect(const QString& host, uint16_t port, int timeoutMs) override;
    void close() override
    {
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    bool isOpen() const override { return m_socket != INVALID_SOCKET; }
    bool send(const uint8_t* data, int64_t size, int timeoutMs) override;
    int64_t receive(uint8_t* data, int64_t max, int timeoutMs) override;
    int64_t available() const override
    {
        u_long n = 0;
        return m_socket != INVALID_SOCKET && ioctlsocket(m_socket, FIONREAD, &n) == 0 ? int64_t(n) : 0;
    }
    SocketFailure failure() const override { return m_failure; }
    QString errorString() const override { return m_error; }

private:
    bool fail(SocketFailure failure, int code)
    {
        close();
        m_failure = failure;
        m_error = WindowsErrorText(DWORD(code));
        return false;
    }
    bool tryAddress(const addrinfo& address, LinkClock::time_point deadline, int& error);
    // Waits for the socket to be readable (or writable); false on time-out or error.
    bool wait(bool forWrite, int ms) const;

    SOCKET m_socket = INVALID_SOCKET;
    SocketFailure m_failure = SocketFailure::None;
    QString m_error;
};

bool WinTcpSocket::wait(bool forWrite, int ms) const
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(m_socket, &set);
    timeval tv = Timeval(ms);
    return select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, &tv) > 0;
}

bool WinTcpSocket::tryAddress(const addrinfo& a, LinkClock::time_point deadline, int& error)
{
    SOCKET s = ::socket(a.ai_family, a.ai_socktype, a.ai_protocol);
    if (s == INVALID_SOCKET) {
        error = WSAGetLastError();
        return false;
    }
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    if (::connect(s, a.ai_addr, int(a.ai_addrlen)) != 0) {
        error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            closesocket(s);
            return false;
        }
        // A finished connect shows as writable; a refused one in the exception set.
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval tv = Timeval(MsLeft(deadline));
        const int ready = select(0, nullptr, &writable, &failed, &tv);
        if (ready == 0) {
            error = WSAETIMEDOUT;
            closesocket(s);
            return false;
        }
        int soError = 0;
        int len = sizeof soError;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
        if (ready < 0 || FD_ISSET(s, &failed) || soError != 0) {
            error = ready < 0 ? WSAGetLastError() : soError != 0 ? soError : WSAECONNREFUSED;
            closesocket(s);
            return false;
        }
    }
    m_socket = s;
    return true;
}

bool WinTcpSocket::connect(const QString& host, uint16_t port, int timeoutMs)
{
    close();
    if (!WinsockStarted())
        return fail(SocketFailure::Other, WSASYSNOTREADY);
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (resolved != 0)
        return fail(resolved == WSAHOST_NOT_FOUND || resolved == WSANO_DATA || resolved == WSATRY_AGAIN
                        ? SocketFailure::Unresolved
                        : SocketFailure::Other,
                    resolved);
    int error = WSAETIMEDOUT;
    bool refused = false;
    for (const addrinfo* a = found; a && MsLeft(deadline) > 0; a = a->ai_next) {
        if (tryAddress(*a, deadline, error))
            break;
        refused = refused || error == WSAECONNREFUSED;
    }
    freeaddrinfo(found);
    if (m_socket != INVALID_SOCKET) {
        m_failure = SocketFailure::None;
        m_error.clear();
        return true;
    }
    if (refused)
        error = WSAECONNREFUSED;
    return fail(error == WSAECONNREFUSED ? SocketFailure::Refused
                    : error == WSAETIMEDOUT ? SocketFailure::TimedOut
                                            : SocketFailure::Other,
                error);
}

bool WinTcpSocket::send(const uint8_t* data, int64_t size, int timeoutMs)
{
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    int64_t done = 0;
    while (m_socket != INVALID_SOCKET && done < size) {
        const int n = ::send(m_socket, reinterpret_cast<const char*>(data + done), int(size - done), 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return false;
        const int left = MsLeft(deadline);
        if (left == 0 || !wait(true, left))
            return false;
    }
    return done == size;
}

int64_t WinTcpSocket::receive(uint8_t* data, int64_t max, int timeoutMs)
{
    if (m_socket == INVALID_SOCKET)
        return -1;
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int n = recv(m_socket, reinterpret_cast<char*>(data), int(max), 0);
        if (n > 0)
            return n;
        if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
            return -1;  // closed by the other side, or broken
        const int left = MsLeft(deadline);
        if (left == 0 || !wait(false, left))
            return 0;
    }
}

}  // namespace

std::unique_ptr<TcpSocket> CreateTcpSocket()
{
    return std::make_unique<WinTcpSocket>();
}
