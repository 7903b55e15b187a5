#include "link/netaddress.h"

#include <QRegularExpression>

namespace {

const QString kTcpScheme = QStringLiteral("tcp://");
const QString kRfc2217Scheme = QStringLiteral("rfc2217://");

bool Fail(QString& error, const QString& what)
{
    error = what;
    return false;
}

// A host name of letters, digits, dots, hyphens and underscores, or an IPv4 address.
bool PlainHostValid(const QString& host)
{
    static const QRegularExpression kHost(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]*[A-Za-z0-9_])?$"));
    return kHost.match(host).hasMatch();
}

bool Ipv6HostValid(const QString& host)
{
    static const QRegularExpression kIpv6(QStringLiteral("^[0-9A-Fa-f:.]+(%[A-Za-z0-9_.-]+)?$"));
    return host.contains(QLatin1Char(':')) && kIpv6.match(host).hasMatch();
}

}  // namespace

bool IsNetworkPortName(const QString& name)
{
    return name.contains(QStringLiteral("://"));
}

bool ParseNetPortName(const QString& name, NetPortAddress& address, QString& error)
{
    QString rest;
    if (name.startsWith(kTcpScheme, Qt::CaseInsensitive)) {
        address.kind = NetPortKind::Tcp;
        rest = name.mid(kTcpScheme.size());
    } else if (name.startsWith(kRfc2217Scheme, Qt::CaseInsensitive)) {
        address.kind = NetPortKind::Rfc2217;
        rest = name.mid(kRfc2217Scheme.size());
    } else {
        return Fail(error, QStringLiteral("неизвестный вид сетевого порта «%1»: нужен tcp://ХОСТ:ПОРТ или "
                                          "rfc2217://ХОСТ:ПОРТ").arg(name.section(QStringLiteral("://"), 0, 0)));
    }
    if (rest.isEmpty())
        return Fail(error, QStringLiteral("не указан адрес: нужен ХОСТ:ПОРТ"));
    for (const QChar c : rest)
        if (c.isSpace())
            return Fail(error, QStringLiteral("в адресе не должно быть пробелов"));
    QString host;
    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        const int close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return Fail(error, QStringLiteral("адрес IPv6 не закрыт скобкой «]»"));
        host = rest.mid(1, close - 1);
        if (!Ipv6HostValid(host))
            return Fail(error, QStringLiteral("неверный адрес IPv6 «%1»").arg(host));
        const QString tail = rest.mid(close + 1);
        if (!tail.startsWith(QLatin1Char(':')))
            return Fail(error, QStringLiteral("не указан порт: нужен [АДРЕС]:ПОРТ"));
        portText = tail.mid(1);
    } else {
        const int colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return Fail(error, QStringLiteral("не указан порт: нужен ХОСТ:ПОРТ"));
        host = rest.left(colon);
        portText = rest.mid(colon + 1);
        if (host.contains(QLatin1Char(':')))
            return Fail(error, QStringLiteral("адрес IPv6 пишется в скобках: [АДРЕС]:ПОРТ"));
        if (host.isEmpty())
            return Fail(error, QStringLiteral("не указан хост"));
        if (host.contains(QLatin1Char('/')) || !PlainHostValid(host))
            return Fail(error, QStringLiteral("неверное имя хоста «%1»").arg(host));
    }
    if (portText.isEmpty())
        return Fail(error, QStringLiteral("не указан порт"));
    bool number = false;
    const int port = portText.toInt(&number);
    if (!number || portText.startsWith(QLatin1Char('+')) || portText.startsWith(QLatin1Char('-')) || port < 1
        || port > 65535)
        return Fail(error, QStringLiteral("порт «%1» должен быть числом от 1 до 65535").arg(portText));
    address.host = host;
    address.port = static_cast<uint16_t>(port);
    return true;
}

bool IsRawTcpPortName(const QString& name)
{
    NetPortAddress address;
    QString error;
    return IsNetworkPortName(name) && ParseNetPortName(name, address, error) && address.kind == NetPortKind::Tcp;
}

QString NetPortName(const NetPortAddress& address)
{
    const QString scheme = address.kind == NetPortKind::Tcp ? kTcpScheme : kRfc2217Scheme;
    const QString host = address.host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(address.host)
                                                                  : address.host;
    return QStringLiteral("%1%2:%3").arg(scheme, host).arg(address.port);
}

QString ComposeNetPortName(NetPortKind kind, const QString& host, const QString& port)
{
    QString h = host.trimmed();
    if (h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('[')))
        h = QStringLiteral("[%1]").arg(h);
    return (kind == NetPortKind::Tcp ? kTcpScheme : kRfc2217Scheme) + h + QLatin1Char(':') + port.trimmed();
}

QString NetPortDescription(const QString& name)
{
    NetPortAddress address;
    QString error;
    if (!ParseNetPortName(name, address, error))
        return error;
    return address.kind == NetPortKind::Tcp
        ? QStringLiteral("ККТ в сети (TCP): байты кадра как есть, скорость задаёт сервер портов")
        : QStringLiteral("ККТ в сети (RFC 2217): скорость и параметры линии задаёт программа");
}
