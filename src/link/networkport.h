#pragma once
#include "link/netaddress.h"
#include "link/serialport.h"
#include "link/tcpsocket.h"
#include "link/telnetcodec.h"
#include "link/tlssocket.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A register behind a serial device server, as a port: "tcp://HOST:PORT" carries the frame's bytes
// as they are, "rfc2217://HOST:PORT" speaks telnet with the com port option and sets the line to the
// link's speed, 8N1. Every call ends within the total read time-out: open (resolving, connecting,
// greeting, negotiating together), purge (and, over RFC 2217, the server's purge of its line), write
// and read. Within a run the connection stays open between commands and the host name is resolved
// once.
//
// "tcp+tls://" and "rfc2217+tls://" put TLS with a client certificate (tlsfiles.h says which files)
// between the connection and the same exchange: open() returns once both sides accepted each other.
//
// Some refusals can only be seen in what the server sends once connected: a device server busy with
// another client ("Port already in use" and closed), a telnet server behind a tcp:// name. When that
// shows only after open() returned, refusedAfterOpen() says so after the exchange. A connection that
// closes or breaks otherwise after open() is broken(): the register may have had the request.
class NetworkPort final : public SerialPort {
public:
    explicit NetworkPort(std::function<std::unique_ptr<TcpSocket>()> socketFactory = &CreateTcpSocket);
    ~NetworkPort() override;

    bool open(const QString& name, int32_t speed) override;
    void close() override;
    bool isOpen() const override { return m_socket->isOpen(); }
    void setReadTimeouts(int intervalMs, int totalMs) override;
    void purge() override;
    int64_t write(const uint8_t* data, int64_t size) override;
    int64_t read(uint8_t* data, int64_t max) override;
    int bytesQueued() const override;
    PortOpenFailure openFailure() const override { return m_failure; }
    QString errorString() const override { return m_error; }
    bool refusedAfterOpen() const override { return m_opened && m_failure != PortOpenFailure::None; }
    bool setSpeed(int32_t speed) override;
    bool broken() const override { return m_broken; }
    void endRun() override { m_resolved.reset(); }

private:
    using Deadline = std::chrono::steady_clock::time_point;

    bool fail(PortOpenFailure failure, const QString& text);
    // Chooses the connection for the address: TLS over the system's socket, or that socket alone.
    void chooseSocket(const QString& name);
    bool failConnect();
    bool resolve(Deadline deadline, QList<TcpAddress>& addresses);
    bool negotiate(int32_t speed, Deadline deadline);
    bool awaitServerGreeting(Deadline deadline);
    bool awaitBaud(int32_t speed, Deadline deadline);
    bool failClosed();
    bool knownRaw(std::chrono::milliseconds connectTime, Deadline deadline);
    // Takes what the connection brings within `ms` into m_data; false on silence, a closed
    // connection or a refusal seen in the first bytes.
    bool pull(int ms);
    void checkFirstBytes();
    void connectionClosed();
    // The connection's data so far could still become the busy text of a device server.
    bool mayBeBusyText() const;
    bool closedByTlsServer(SocketFailure how) const;
    bool send(const QByteArray& bytes, int timeoutMs);

    std::function<std::unique_ptr<TcpSocket>()> m_socketFactory;
    std::unique_ptr<TcpSocket> m_socket;
    TlsSocket* m_tls = nullptr;  // m_socket, when the address is a TLS one
    NetPortAddress m_address;
    std::optional<TelnetSession> m_telnet;
    // The host name resolved for the run: "host:port" and its addresses.
    std::optional<std::pair<QString, QList<TcpAddress>>> m_resolved;
    QByteArray m_data;   // data received and not yet read
    QByteArray m_first;  // the connection's first data bytes, to tell a refusal from an answer
    int64_t m_received = 0;  // data bytes since the connection was made
    int m_intervalMs = 1500;
    int m_totalMs = 3500;
    PortOpenFailure m_failure = PortOpenFailure::None;
    QString m_error;
    bool m_opened = false;  // open() succeeded: a failure found since came from the server's words
    bool m_broken = false;
    bool m_wrote = false;  // a frame went out on this connection
};
