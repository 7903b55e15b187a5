#pragma once
#include <QString>
#include <cstdint>
#include <memory>

// Why a connection was not made.
enum class SocketFailure {
    None,
    Unresolved,  // the host name does not resolve
    Refused,     // nothing listens at the address
    TimedOut,    // the address does not answer within the time-out
    Other,       // the system's text says what
};

// One TCP connection, used synchronously by the network ports. TCP_NODELAY and keep-alive are on,
// so a frame written in one piece leaves at once. Each system has its own (posix/, win/).
class TcpSocket {
public:
    virtual ~TcpSocket() = default;

    // Tries every address the host resolves to, in turn, until one accepts; the time-out covers
    // resolving and all the tries. False with failure() and errorString() saying why.
    virtual bool connect(const QString& host, uint16_t port, int timeoutMs) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Sends everything within the time-out; false when the connection is gone.
    virtual bool send(const uint8_t* data, int64_t size, int timeoutMs) = 0;
    // Waits up to `timeoutMs` (0: only what is there) for bytes: their count, 0 when none came in
    // time, -1 when the other side has closed the connection or it broke.
    virtual int64_t receive(uint8_t* data, int64_t max, int timeoutMs) = 0;
    // Bytes received and not yet read.
    virtual int64_t available() const = 0;

    virtual SocketFailure failure() const = 0;
    virtual QString errorString() const = 0;
};

std::unique_ptr<TcpSocket> CreateTcpSocket();
