#pragma once
#include "link/netaddress.h"
#include "link/serialport.h"
#include "link/tcpsocket.h"
#include "link/telnetcodec.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A register behind a serial device server, as a port: "tcp://HOST:PORT" carries the frame's bytes
// as they are, "rfc2217://HOST:PORT" speaks telnet with the com port option and sets the line to the
// link's speed, 8N1. Open connects (and negotiates) within the total read time-out; close closes the
// connection; purge drops what has arrived (and, over RFC 2217, asks the server to purge its line).
//
// Some refusals can only be seen in what the server sends once connected: a device server busy with
// another client ("Port already in use" and closed), a telnet server behind a tcp:// name. When that
// shows only after open() returned, refusedAfterOpen() says so after the exchange.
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

private:
    bool fail(PortOpenFailure failure, const QString& text);
    bool negotiate(int32_t speed);
    bool failClosed();
    bool knownRaw(std::chrono::milliseconds connectTime);
    // Takes what the connection brings within `ms` into m_data; false on silence, a closed
    // connection or a refusal seen in the first bytes.
    bool pull(int ms);
    void checkFirstBytes();
    void connectionClosed();
    bool send(const QByteArray& bytes);

    std::unique_ptr<TcpSocket> m_socket;
    NetPortAddress m_address;
    std::optional<TelnetSession> m_telnet;
    QByteArray m_data;   // data received and not yet read
    QByteArray m_first;  // the connection's first data bytes, to tell a refusal from an answer
    int m_intervalMs = 1500;
    int m_totalMs = 3500;
    PortOpenFailure m_failure = PortOpenFailure::None;
    QString m_error;
    bool m_opened = false;  // open() succeeded: a failure found since came from the server's words
};
