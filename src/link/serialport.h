#pragma once
#include <QString>
#include <cstdint>
#include <memory>

// Why a port did not open. The register's result stays 1 whatever the reason; the reason is for the
// user, who can do something about each one.
enum class PortOpenFailure {
    None,
    Missing,   // no such device (unplugged adapter, wrong name)
    Busy,      // another program holds it
    Denied,    // the system refuses this user access to the device
    Settings,  // it opened but refused the speed or the line settings
    // A network port (see netaddress.h):
    Malformed,      // the name is no address; nothing was sent
    Unresolved,     // the host name does not resolve
    Refused,        // nothing listens at the address
    NoAnswer,       // the address does not answer within the time-out
    Unreachable,    // the system's text says why (no route, network down, ...)
    Closed,         // the server closed the connection before passing anything on
    TelnetServer,   // a telnet (RFC 2217) server behind a tcp:// name
    NoNegotiation,  // an rfc2217:// name whose server does not negotiate the com port option
    NoBinary,       // an RFC 2217 server that refuses binary transmission in one direction or both
    // A tcp+tls:// or rfc2217+tls:// name (tlssocket.h); the text says which file or check:
    TlsFiles,               // our certificate, key or CA file cannot be used; nothing was sent
    TlsServerCertificate,   // the server's certificate failed verification; nothing of ours was sent
    TlsClientRefused,       // the server refused our certificate
    NotTls,                 // the server does not speak TLS
};

// One serial line, opened exclusively by name. The register link uses it synchronously; each
// system has its implementation in files of its own (posix/, win/).
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Exclusive open of a port name (see portnames.h), raw 8 data bits, no parity, one stop bit at
    // `speed` baud. False, with the port closed, when the port is missing, busy or refuses the
    // settings; openFailure() and errorString() then say why.
    virtual bool open(const QString& name, int32_t speed) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // A read ends when `max` bytes arrived, when `intervalMs` pass after a byte without another one,
    // or when `totalMs` passed since the read began.
    virtual void setReadTimeouts(int intervalMs, int totalMs) = 0;
    // Discards pending output and input.
    virtual void purge() = 0;
    // Blocking write of all bytes (bounded by the total read time-out); returns the bytes written.
    virtual int64_t write(const uint8_t* data, int64_t size) = 0;
    // Blocking read by the time-outs above; returns the bytes received (0 on silence or a lost line).
    virtual int64_t read(uint8_t* data, int64_t max) = 0;
    // Bytes received and not yet read.
    virtual int bytesQueued() const = 0;

    // The reason of the last failed open, and the system's own text for it.
    virtual PortOpenFailure openFailure() const = 0;
    virtual QString errorString() const = 0;
    // A network port may learn only from the server's first words, after open() succeeded, that it
    // never reached a register (a device server busy with another client, a telnet server behind a
    // tcp:// name). True then, until the next open, with openFailure() saying why; what it read is
    // void. A serial line is reached once it opens.
    virtual bool refusedAfterOpen() const { return false; }

    // A network port keeps its connection for the commands of a run (KktLink::BeginRun); these are
    // what the link needs for that. A serial line opens and closes around every command and says no.
    // Sets another speed on the open port; false when it cannot (the port is then to be opened anew).
    virtual bool setSpeed(int32_t speed) { (void)speed; return false; }
    // The connection broke after open() succeeded (closed or reset by the other side, not a refusal):
    // true until the next open, with errorString() saying how.
    virtual bool broken() const { return false; }
    // A run is over: what was kept for its commands (a resolved host name) is forgotten.
    virtual void endRun() {}
};

// A port that opens whatever its name names: a network address (netaddress.h) or this system's
// serial device.
std::unique_ptr<SerialPort> CreateSerialPort();
// This system's serial device alone (posix/, win/).
std::unique_ptr<SerialPort> CreateDevicePort();

// The reason of a failed open in words, with the system's text: "порт занят другой программой (...)".
QString PortOpenFailureText(PortOpenFailure failure, const QString& systemText);
