#pragma once
#include <QString>
#include <cstdint>

// A register reached over the network instead of a local serial port, named like a port:
// "tcp://HOST:PORT" (the frame's bytes as they are; the device server sets the line) or
// "rfc2217://HOST:PORT" (telnet with the com port option: the link sets speed and line itself).
// HOST is a name, an IPv4 address or an IPv6 address in brackets. "tcp+tls://" and "rfc2217+tls://"
// are the same inside TLS with client certificates (tlssocket.h).
enum class NetPortKind { Tcp, Rfc2217 };

struct NetPortAddress {
    NetPortKind kind = NetPortKind::Tcp;
    QString host;  // without brackets
    uint16_t port = 0;
    bool tls = false;
};

// True for every name with a scheme ("…://"): such a name is never a serial device, and a scheme
// other than the four above is refused by ParseNetPortName rather than tried as a device path.
bool IsNetworkPortName(const QString& name);

// Checks a network port name; false with `error` naming what is wrong ("не указан порт", ...).
bool ParseNetPortName(const QString& name, NetPortAddress& address, QString& error);

// A valid tcp:// name: the device server, not the link, sets the line's speed.
bool IsRawTcpPortName(const QString& name);

// The name of an address as the user writes and stores it.
QString NetPortName(const NetPortAddress& address);

// The name made of a form's fields (an IPv6 host gets its brackets), for ParseNetPortName to check.
QString ComposeNetPortName(NetPortKind kind, const QString& host, const QString& port, bool tls = false);

// A valid tcp+tls:// or rfc2217+tls:// name.
bool IsTlsPortName(const QString& name);

// A whole address pasted where only the host belongs, taken apart: "rfc2217://host:7002" gives kind,
// host and port; "host:7002" and "[fd00::5]:7002" give host and port (`hasKind` false). False when
// the text is a host alone or no address at all.
bool SplitPastedAddress(const QString& text, NetPortAddress& address, bool& hasKind);

// What a network port name means, for a tooltip.
QString NetPortDescription(const QString& name);
