/*
 * Runs the real ser2net as a child process, listening on loopback ports in front of serial
 * devices. The constructor picks free ports, writes a YAML configuration into a temporary folder
 * and starts the process. It tries again on fresh ports when a listener turns out to belong to
 * another program. Readiness is judged from the kernel's socket table and the process's open
 * descriptors, not by connecting. restart() reuses the written configuration and ports, and stop()
 * runs before every start and on destruction.
 */
#include "ser2netserver.h"

#include "loopback.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket inode of the listener on 127.0.0.1:port, from the kernel's table; empty when none.
QByteArray ListenerInode(uint16_t port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    // The table gives local addresses as hex, followed by the port as four upper-case hex digits;
    // port 8080 becomes 0100007F:1F90.
    const QByteArray local = QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    table.readLine();  // heading
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> f = line.simplified().split(' ');
        constexpr int kListen = 0x0A;
        // Field 3 is the socket state, where 0x0A means listening. Field 9 is the inode that a
        // process's descriptor links name.
        if (f.size() > 9 && f[1] == local && f[3].toInt(nullptr, 16) == kListen)
            return f[9];
    }
    return {};
}

// Whether process `pid` holds the socket `inode`.
bool Holds(qint64 pid, const QByteArray& inode)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QByteArray target = "socket:[" + inode + "]";
    for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // readlink adds no terminator; the zeroed buffer and the one byte held back leave the text
        // terminated for the comparison.
        char link[64] = {};
        const QByteArray path = (fds + QLatin1Char('/') + fd).toLocal8Bit();
        if (::readlink(path.constData(), link, sizeof link - 1) > 0 && target == link)
            return true;
    }
    return false;
}

}  // namespace

uint16_t FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = LoopbackAddress(0);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

Ser2netServer::Ser2netServer(const QList<Line>& lines) : m_lines(lines)
{
    constexpr int kTries = 5;
    // Each attempt chooses new ports, so a port taken between the check and the bind costs only
    // one of the five tries.
    for (int i = 0; i < kTries && !m_started; ++i)
        m_started = start();
    if (!m_started)
        ADD_FAILURE() << "ser2net did not start listening on ports of its own: "
                      << m_process.readAll().toStdString();
}

bool Ser2netServer::start()
{
    stop();
    m_ports.clear();
    QByteArray yaml;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        m_ports << FreeLoopbackPort();
        yaml += QStringLiteral("connection: &line%1\n"
                               "  accepter: %2tcp(nodelay),127.0.0.1,%3\n"
                               "  connector: serialdev,%4,%5n81,local\n"
                               "  options:\n"
                               "    chardelay: %6\n")
                    .arg(i)
                    .arg((line.rfc2217 ? QStringLiteral("telnet(rfc2217),") : QString())
                         + (line.tls.isEmpty() ? QString() : line.tls + QLatin1Char(',')))
                    .arg(m_ports.last())
                    .arg(line.device)
                    .arg(line.baud)
                    .arg(line.chardelay ? QStringLiteral("true") : QStringLiteral("false"))
                    .toUtf8();
        if (!line.authdir.isEmpty())
            yaml += QStringLiteral("    authdir: %1\n").arg(line.authdir).toUtf8();
    }
    QFile file(m_dir.filePath(QStringLiteral("ser2net.yaml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(yaml) != yaml.size()) {
        ADD_FAILURE() << "cannot write " << file.fileName().toStdString();
        return false;
    }
    file.close();
    return restart();
}

bool Ser2netServer::restart()
{
    stop();
    const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    const QString pidFile = m_dir.filePath(QStringLiteral("ser2net.pid"));
    // Merged channels let the constructor's failure message include what ser2net wrote to its
    // error output.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("ser2net"), {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"),
                                                config, QStringLiteral("-P"), pidFile});
    if (!m_process.waitForStarted(5000)) {
        ADD_FAILURE() << "ser2net did not start (scripts/install-deps.sh installs it): "
                      << m_process.errorString().toStdString();
        return false;
    }
    m_pid = m_process.processId();
    // Listening (by this process) is what a client needs; no probe connection, which would cost
    // ser2net one open of the line.
    const QDeadlineTimer deadline(10000);
    for (int i = 0; i < m_ports.size(); ++i) {
        for (;;) {
            const QByteArray inode = ListenerInode(m_ports[i]);
            if (!inode.isEmpty() && Holds(m_pid, inode))
                break;
            // Another program's listener on the port: this start is no good.
            if (!inode.isEmpty() || deadline.hasExpired() || m_process.state() != QProcess::Running) {
                stop();
                return false;
            }
            QThread::msleep(5);
        }
    }
    return true;
}

Ser2netServer::~Ser2netServer()
{
    stop();
}

void Ser2netServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_pid), SIGTERM);
    if (!m_process.waitForFinished(5000)) {
        ::kill(pid_t(m_pid), SIGKILL);
        m_process.waitForFinished(5000);
    }
}

QString Ser2netServer::address(int i) const
{
    return QStringLiteral("%1%2://127.0.0.1:%3")
        .arg(m_lines.value(i).rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp"))
        .arg(m_lines.value(i).tls.isEmpty() ? QString() : QStringLiteral("+tls"))
        .arg(port(i));
}
