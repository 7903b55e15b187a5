#include "ser2netserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool Listening(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

uint16_t FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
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
    QByteArray yaml;
    for (int i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        m_ports << FreeLoopbackPort();
        yaml += QStringLiteral("connection: &line%1\n"
                               "  accepter: %2tcp(nodelay),127.0.0.1,%3\n"
                               "  connector: serialdev,%4,%5n81,local\n"
                               "  options:\n"
                               "    chardelay: %6\n")
                    .arg(i)
                    .arg(line.rfc2217 ? QStringLiteral("telnet(rfc2217),") : QString())
                    .arg(m_ports.last())
                    .arg(line.device)
                    .arg(line.baud)
                    .arg(line.chardelay ? QStringLiteral("true") : QStringLiteral("false"))
                    .toUtf8();
    }
    const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    const QString pidFile = m_dir.filePath(QStringLiteral("ser2net.pid"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(yaml) != yaml.size()) {
        ADD_FAILURE() << "cannot write " << config.toStdString();
        return;
    }
    file.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("ser2net"), {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"),
                                                config, QStringLiteral("-P"), pidFile});
    if (!m_process.waitForStarted(5000)) {
        ADD_FAILURE() << "ser2net did not start (scripts/install-deps.sh installs it): "
                      << m_process.errorString().toStdString();
        return;
    }
    m_pid = m_process.processId();
    // Listening is what a client needs; a probe connection costs ser2net one open of the line.
    const QDeadlineTimer deadline(10000);
    for (int i = 0; i < m_ports.size(); ++i) {
        while (!Listening(m_ports[i]) && !deadline.hasExpired() && m_process.state() == QProcess::Running)
            QThread::msleep(5);
    }
    m_started = m_process.state() == QProcess::Running && !deadline.hasExpired();
    if (!m_started)
        ADD_FAILURE() << "ser2net is not listening: " << m_process.readAll().toStdString();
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
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_lines.value(i).rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp"))
        .arg(port(i));
}
