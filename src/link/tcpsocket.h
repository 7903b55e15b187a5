#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

// Why a connection was not made, or why it ended.
enum class SocketFailure {
    None,
    Unresolved,  // the host name does not resolve
    Refused,     // nothing listens at the address
    TimedOut,    // the address does not answer within the time-out
    Other,       // the system's text says what
    Closed,      // an open connection was closed by the other side
    Reset,       // an open connection was reset or broke (the system's text says how)
};

// One address a host name resolved to, as the system's socket calls take it.
struct TcpAddress {
    int family = 0;
    QByteArray sockaddr;  // the system's socket address, bytes as they are
};

struct TcpResolution {
    QList<TcpAddress> addresses;  // in the order the system prefers; empty on failure
    SocketFailure failure = SocketFailure::None;
    QString error;
};

// This system's name lookup (posix/, win/); it may block for as long as the resolver likes.
TcpResolution ResolveTcpHost(const QString& host, uint16_t port);
// The same within `timeoutMs`: a lookup still going then is left to end on its own and reported as
// TimedOut, so that a dead name server costs no more than the link's time-out.
TcpResolution ResolveTcpHostWithin(const QString& host, uint16_t port, int timeoutMs);

// One TCP connection, used synchronously by the network ports. TCP_NODELAY is on, so a frame
// written in one piece leaves at once; received segments are acknowledged at once; keep-alive finds
// a dead peer in seconds; no child process inherits the socket. Each system has its own (posix/, win/).
class TcpSocket {
public:
    virtual ~TcpSocket() = default;

    // Tries the addresses in turn until one accepts, each with a fair share of the time left, so that
    // one that never answers does not hide the next. False with failure() and errorString() saying why.
    virtual bool connect(const QList<TcpAddress>& addresses, int timeoutMs) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Sends everything within the time-out; false when the connection is gone (failure() says how)
    // or the time ran out.
    virtual bool send(const uint8_t* data, int64_t size, int timeoutMs) = 0;
    // Waits up to `timeoutMs` (0: only what is there) for bytes: their count, 0 when none came in
    // time, -1 when the other side has closed the connection or it broke (failure() says which).
    virtual int64_t receive(uint8_t* data, int64_t max, int timeoutMs) = 0;
    // Bytes received and not yet read.
    virtual int64_t available() const = 0;

    virtual SocketFailure failure() const = 0;
    virtual QString errorString() const = 0;
};

std::unique_ptr<TcpSocket> CreateTcpSocket();
