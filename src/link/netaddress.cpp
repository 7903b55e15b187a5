/*
 * Parses, checks and builds network port names of four schemes (tcp and rfc2217, each with or
 * without "+tls") into kind, TLS flag, host and port. ParseNetPortName is the one checker: the
 * name predicates, the tooltip text and the paste splitter all call it, so a rule changed there
 * changes all of them. NetPortName and ComposeNetPortName go the other way and bracket any host
 * with a colon, so that the parser can split the result again. Failures come back as text for the
 * user through an out parameter.
 */
#include "link/netaddress.h"

#include <QRegularExpression>

namespace {

const QString kTcpScheme = QStringLiteral("tcp://");
const QString kRfc2217Scheme = QStringLiteral("rfc2217://");
const QString kTcpTlsScheme = QStringLiteral("tcp+tls://");
const QString kRfc2217TlsScheme = QStringLiteral("rfc2217+tls://");

QString SchemeOf(NetPortKind kind, bool tls)
{
    if (kind == NetPortKind::Tcp)
        return tls ? kTcpTlsScheme : kTcpScheme;
    return tls ? kRfc2217TlsScheme : kRfc2217Scheme;
}

// Stores the error text and returns false, so that each failing check is a single return.
bool Fail(QString& error, const QString& what)
{
    error = what;
    return false;
}

// A host name of letters, digits, dots, hyphens and underscores, or an IPv4 address.
bool PlainHostValid(const QString& host)
{
    // The first and last characters must be a letter, digit or underscore, with dots and hyphens
    // only between them: "a-b.c" and "x" pass, "-a" and "a." fail.
    static const QRegularExpression kHost(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]*[A-Za-z0-9_])?$"));
    return kHost.match(host).hasMatch();
}

bool Ipv6HostValid(const QString& host)
{
    // Only hex digits, colons and dots (so an embedded IPv4 tail fits), then an optional zone
    // after "%". The colon test keeps a bare "1234" from counting as IPv6.
    static const QRegularExpression kIpv6(QStringLiteral("^[0-9A-Fa-f:.]+(%[A-Za-z0-9_.-]+)?$"));
    return host.contains(QLatin1Char(':')) && kIpv6.match(host).hasMatch();
}

}  // namespace

bool IsNetworkPortName(const QString& name)
{
    // Any "://" counts, even for an unknown scheme, which the parser then refuses.
    return name.contains(QStringLiteral("://"));
}

bool ParseNetPortName(const QString& name, NetPortAddress& address, QString& error)
{
    QString rest;
    bool known = false;
    // None of the four schemes is a prefix of another ("tcp+" and "tcp:" differ at the fourth
    // character), so at most one matches, and `rest` is the text after it.
    for (const NetPortKind kind : {NetPortKind::Tcp, NetPortKind::Rfc2217})
        for (const bool tls : {false, true})
            if (!known && name.startsWith(SchemeOf(kind, tls), Qt::CaseInsensitive)) {
                known = true;
                address.kind = kind;
                address.tls = tls;
                rest = name.mid(SchemeOf(kind, tls).size());
            }
    if (!known)
        return Fail(error, QStringLiteral("неизвестный вид сетевого порта «%1»: нужен tcp://ХОСТ:ПОРТ, "
                                          "rfc2217://ХОСТ:ПОРТ, tcp+tls://ХОСТ:ПОРТ или rfc2217+tls://ХОСТ:ПОРТ")
                               .arg(name.section(QStringLiteral("://"), 0, 0)));
    if (rest.isEmpty())
        return Fail(error, QStringLiteral("не указан адрес: нужен ХОСТ:ПОРТ"));
    for (const QChar c : rest)
        if (c.isSpace())
            return Fail(error, QStringLiteral("в адресе не должно быть пробелов"));
    QString host;
    QString portText;
    // "[fd00::5]:7002" gives host "fd00::5" and port text "7002"; anything after "]" other than
    // ":PORT" is refused.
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
        // The last colon splits, so "h:1:2" gives host "h:1", which the next check refuses as an
        // unbracketed IPv6 address.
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
    // toInt accepts a leading sign, so "+80" would pass as 80 without the sign tests; the 1..65535
    // range keeps the uint16_t cast from wrapping.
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

bool IsTlsPortName(const QString& name)
{
    NetPortAddress address;
    QString error;
    return IsNetworkPortName(name) && ParseNetPortName(name, address, error) && address.tls;
}

QString NetPortName(const NetPortAddress& address)
{
    const QString scheme = SchemeOf(address.kind, address.tls);
    const QString host = address.host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(address.host)
                                                                  : address.host;
    return QStringLiteral("%1%2:%3").arg(scheme, host).arg(address.port);
}

QString ComposeNetPortName(NetPortKind kind, const QString& host, const QString& port, bool tls)
{
    // The fields are only trimmed, not checked; a host already in brackets is left as it is.
    QString h = host.trimmed();
    if (h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('[')))
        h = QStringLiteral("[%1]").arg(h);
    return SchemeOf(kind, tls) + h + QLatin1Char(':') + port.trimmed();
}

QString NetPortDescription(const QString& name)
{
    NetPortAddress address;
    QString error;
    // For an invalid name the tooltip shows the parser's error text itself.
    if (!ParseNetPortName(name, address, error))
        return error;
    const QString tls = address.tls ? QStringLiteral(" через TLS с сертификатом клиента") : QString();
    return address.kind == NetPortKind::Tcp
        ? QStringLiteral("ККТ в сети (TCP%1): байты кадра как есть, скорость задаёт сервер портов").arg(tls)
        : QStringLiteral("ККТ в сети (RFC 2217%1): скорость и параметры линии задаёт программа").arg(tls);
}

bool SplitPastedAddress(const QString& text, NetPortAddress& address, bool& hasKind)
{
    const QString t = text.trimmed();
    QString error;
    hasKind = IsNetworkPortName(t);
    if (hasKind)
        return ParseNetPortName(t, address, error);
    // Without a scheme: a port after the last colon of a name or IPv4 address, or after "]".
    const bool bracketed = t.startsWith(QLatin1Char('['));
    // Without brackets exactly one colon is needed: "host:7002" goes on, while "host" and
    // "fd00::5" give false. The tcp scheme is added only so that the parser can be reused, which
    // is why `hasKind` stays false.
    if (!bracketed && t.count(QLatin1Char(':')) != 1)
        return false;
    return ParseNetPortName(kTcpScheme + t, address, error);
}
