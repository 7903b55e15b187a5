#include "link/tcpsocket.h"

#include "link/deadline.h"

// Winsock's headers come before anything that includes windows.h.
#include <winsock2.h>
#include <mstcpip.h>
#include <ws2tcpip.h>

#include "link/win/winerror.h"

#include <QByteArray>
#include <chrono>

namespace {

timeval Timeval(int ms)
{
    return timeval{ms / 1000, (ms % 1000) * 1000};
}

// Winsock is started once for the program's life: connections come and go with the runs.
bool WinsockStarted()
{
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

#ifndef WSA_FLAG_NO_HANDLE_INHERIT
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif
#ifndef SIO_TCP_SET_ACK_FREQUENCY
#define SIO_TCP_SET_ACK_FREQUENCY _WSAIOW(IOC_VENDOR, 23)
#endif

// A socket no child process inherits: a program started during a run would otherwise keep the
// connection, and the device server's line, after the run has closed it. Systems that do not know
// the flag get the handle's inheritance taken away instead.
SOCKET NonInheritedSocket(int family)
{
    SOCKET s = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL) {
        s = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
        if (s != INVALID_SOCKET)
            SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    }
    return s;
}

// Every segment acknowledged at once (the counterpart of Linux's TCP_QUICKACK: a device server that
// leaves Nagle on holds the answer until then, 40 to 200 ms with a delayed ACK), and a dead peer found
// after 5 s of silence and probes a second apart instead of the system's two hours. Systems that lack
// the acknowledgement setting keep their default.
void TuneSocket(SOCKET s)
{
    BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    DWORD returned = 0;
    tcp_keepalive keepAlive{1, 5000, 1000};
    WSAIoctl(s, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0, &returned, nullptr, nullptr);
    DWORD everySegment = 1;
    WSAIoctl(s, SIO_TCP_SET_ACK_FREQUENCY, &everySegment, sizeof everySegment, nullptr, 0, &returned, nullptr,
             nullptr);
}

// Winsock 2: a non-blocking connect finished by select, closesocket.
class WinTcpSocket final : public TcpSocket {
public:
    ~WinTcpSocket() override { close(); }

    bool connect(const QList<TcpAddress>& addresses, int timeoutMs) override;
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
        m_error = code == 0 ? QString() : WindowsErrorText(DWORD(code));
        return false;
    }
    // The connection broke while in use: closed, with the reason kept.
    void broke(int code) { fail(code == 0 ? SocketFailure::Closed : SocketFailure::Reset, code); }
    bool tryAddress(const TcpAddress& address, LinkClock::time_point deadline, int& error);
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

bool WinTcpSocket::tryAddress(const TcpAddress& a, LinkClock::time_point deadline, int& error)
{
    SOCKET s = NonInheritedSocket(a.family);
    if (s == INVALID_SOCKET) {
        error = WSAGetLastError();
        return false;
    }
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    TuneSocket(s);
    const auto* address = reinterpret_cast<const sockaddr*>(a.sockaddr.constData());
    if (::connect(s, address, int(a.sockaddr.size())) != 0) {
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

bool WinTcpSocket::connect(const QList<TcpAddress>& addresses, int timeoutMs)
{
    close();
    if (!WinsockStarted())
        return fail(SocketFailure::Other, WSASYSNOTREADY);
    const auto deadline = LinkClock::now() + std::chrono::milliseconds(timeoutMs);
    int error = WSAETIMEDOUT;
    bool refused = false;
    for (int i = 0; i < addresses.size() && MsLeft(deadline) > 0; ++i) {
        const int share = MsLeft(deadline) / int(addresses.size() - i);
        if (tryAddress(addresses[i], LinkClock::now() + std::chrono::milliseconds(share), error))
            break;
        refused = refused || error == WSAECONNREFUSED;
    }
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
        if (const int error = WSAGetLastError(); error != WSAEWOULDBLOCK) {
            broke(error);
            return false;
        }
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
        if (n == 0) {
            broke(0);
            return -1;
        }
        if (const int error = WSAGetLastError(); error != WSAEWOULDBLOCK) {
            broke(error);
            return -1;
        }
        const int left = MsLeft(deadline);
        if (left == 0 || !wait(false, left))
            return 0;
    }
}

}  // namespace

TcpResolution ResolveTcpHost(const QString& host, uint16_t port)
{
    TcpResolution r;
    if (!WinsockStarted()) {
        r.failure = SocketFailure::Other;
        r.error = WindowsErrorText(WSASYSNOTREADY);
        return r;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (resolved != 0) {
        r.failure = resolved == WSAHOST_NOT_FOUND || resolved == WSANO_DATA || resolved == WSATRY_AGAIN
            ? SocketFailure::Unresolved
            : SocketFailure::Other;
        r.error = WindowsErrorText(DWORD(resolved));
        return r;
    }
    for (const addrinfo* a = found; a; a = a->ai_next)
        r.addresses.append({a->ai_family, QByteArray(reinterpret_cast<const char*>(a->ai_addr), int(a->ai_addrlen))});
    freeaddrinfo(found);
    return r;
}

std::unique_ptr<TcpSocket> CreateTcpSocket()
{
    return std::make_unique<WinTcpSocket>();
}
