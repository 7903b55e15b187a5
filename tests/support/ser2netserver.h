#pragma once
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

// A free TCP port on 127.0.0.1 at the time of asking.
uint16_t FreeLoopbackPort();

// The real ser2net on 127.0.0.1, in front of pseudo-terminals: one connection per line, raw TCP or
// RFC 2217, on free ports, configured as the README advises a shop box (nodelay, no chardelay).
// Started in the foreground and stopped by its process id. A port found free can be taken by another
// test's server before this one binds it: every listener is checked to be this ser2net's own, and
// the start is tried again on other ports when one is not.
class Ser2netServer {
public:
    struct Line {
        QString device;  // /dev/pts/N
        bool rfc2217 = false;
        bool chardelay = false;  // ser2net's default is on; a shop box should turn it off
        int baud = 115200;
        QString tls{};      // the accepter's TLS part before tcp ("ssl(key=…,cert=…,clientauth)"); empty: none
        QString authdir{};  // where that accepter looks up the client certificates' CAs
    };

    explicit Ser2netServer(const QList<Line>& lines);
    ~Ser2netServer();

    bool started() const { return m_started; }  // a failed start is also reported as a test failure
    // "tcp://127.0.0.1:P" or "rfc2217://127.0.0.1:P" of line `i` ("tcp+tls://…" for a TLS line).
    QString address(int i) const;
    uint16_t port(int i) const { return m_ports.value(i); }
    void stop();
    // Stopped and started again on the same ports, as a device server restarts.
    bool restart();

private:
    bool start();

    QList<Line> m_lines;
    QList<uint16_t> m_ports;
    QTemporaryDir m_dir;
    QProcess m_process;
    qint64 m_pid = 0;
    bool m_started = false;
};
