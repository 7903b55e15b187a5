/*
 * Searches ports and speeds for a register, one status probe per Step. The constructor orders the
 * speeds and gives each port its own list, where a raw TCP port gets a single 0 meaning the
 * server's speed. Each Step sends a status command with the link's observer swapped out to capture
 * the report, then turns the outcome into a verdict for the port or moves to the next speed. A
 * network port keeps one KktLinkRun across its probes, so its connection is held until the search
 * moves on. percent weighs the probe time-outs already spent against those still ahead.
 */
#include "link/kktsearch.h"

#include "link/netaddress.h"

#include <algorithm>

int ProbeTimeOutMs(int32_t speed)
{
    // With no known speed only the margin is left.
    if (speed <= 0)
        return kProbeMarginMs;
    // Ten bits per byte for request and answer together; the division rounds up to whole
    // milliseconds. Example: 1000 bits at 9600 baud give 104.2, so 105 ms plus the margin.
    const int64_t bits = int64_t(kProbeRequestBytes + kProbeAnswerBytes) * 10;
    return int((bits * 1000 + speed - 1) / speed) + kProbeMarginMs;
}

QList<int32_t> ProbeSpeeds(const QString& port, const QList<int32_t>& speeds)
{
    // Only a raw TCP port has its list replaced by {0}; an empty list stays empty.
    if (speeds.isEmpty() || !IsRawTcpPortName(port))
        return speeds;
    return {0};
}

int ProbeTimeOutMs(const QString& port, int32_t speed)
{
    if (!IsNetworkPortName(port))
        return ProbeTimeOutMs(speed);
    // The server's own speed may be the lowest there is.
    return ProbeTimeOutMs(speed > 0 ? speed : KktLineSpeeds().front()) + kNetworkProbeMarginMs;
}

QString ProbeSpeedText(int32_t speed)
{
    return speed > 0 ? QStringLiteral("%1 бод").arg(speed) : QStringLiteral("скорость сервера портов");
}

const QList<int32_t>& KktLineSpeeds()
{
    static const QList<int32_t> speeds{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return speeds;
}

// Duplicates are dropped, the rest are sorted from fastest down, and 115200 then 19200 move to the
// front when present. Example: {9600, 115200, 1200, 9600} gives {115200, 9600, 1200}.
QList<int32_t> SearchSpeedOrder(const QList<int32_t>& speeds)
{
    QList<int32_t> rest;
    for (int32_t s : speeds)
        if (!rest.contains(s))
            rest << s;
    std::sort(rest.begin(), rest.end(), std::greater<>());
    QList<int32_t> order;
    for (int32_t likely : {115200, 19200}) {
        if (rest.removeOne(likely))
            order << likely;
    }
    return order + rest;
}

namespace {

QString WithSystemText(const QString& what, const KktPortReport& r)
{
    return r.systemText.isEmpty() ? what : QStringLiteral("%1: %2").arg(what, r.systemText);
}

}  // namespace

QString PortVerdictText(const KktPortReport& r)
{
    switch (r.verdict) {
    case KktPortVerdict::Found:
        return r.speed > 0 ? QStringLiteral("ККТ отвечает на скорости %1").arg(r.speed)
                           : QStringLiteral("ККТ отвечает на скорости, заданной на сервере портов");
    case KktPortVerdict::Missing:
        // More than one probe means the port had opened earlier in this search and vanished later.
        return r.probes > 1 ? WithSystemText(QStringLiteral("пропал во время поиска (устройство отключено?)"), r)
                            : QStringLiteral("не открывается: ")
                + PortOpenFailureText(PortOpenFailure::Missing, r.systemText);
    case KktPortVerdict::Busy:
        return r.probes > 1
            ? WithSystemText(QStringLiteral("не открывается: порт занят другой программой с середины поиска"), r)
            : QStringLiteral("не открывается: ")
                + PortOpenFailureText(r.openFailure == PortOpenFailure::None ? PortOpenFailure::Busy : r.openFailure,
                                      r.systemText);
    case KktPortVerdict::Unreachable:
        return QStringLiteral("не открывается: ") + PortOpenFailureText(r.openFailure, r.systemText);
    case KktPortVerdict::Denied:
        return QStringLiteral("не открывается: ") + PortOpenFailureText(PortOpenFailure::Denied, r.systemText);
    case KktPortVerdict::Refused:
        return QStringLiteral("не открывается: ") + PortOpenFailureText(PortOpenFailure::Settings, r.systemText);
    case KktPortVerdict::Silent:
        if (IsRawTcpPortName(r.port))
            return QStringLiteral("молчит (ККТ нет, у неё другой номер ККМ или другая скорость на сервере портов)");
        return QStringLiteral("молчит на всех скоростях (ККТ нет или у неё другой номер ККМ)");
    case KktPortVerdict::Noise:
        return QStringLiteral("приходят байты, но не ответ ККТ: подключено устройство с другим протоколом или помехи");
    case KktPortVerdict::Unsearched:
        break;
    }
    // Unsearched ports fall through to here.
    return QStringLiteral("не проверен: поиск остановлен");
}

KktSearch::KktSearch(KktLink& link, const QStringList& ports, const QList<int32_t>& speeds, int32_t numKkt)
    : m_link(link), m_speeds(SearchSpeedOrder(speeds)), m_numKkt(numKkt)
{
    for (const QString& port : ports) {
        KktPortReport report;
        report.port = port;
        m_reports.append(report);
        m_portSpeeds.append(ProbeSpeeds(port, m_speeds));
    }
}

bool KktSearch::finished() const
{
    // An empty speed list finishes the search before any probe.
    return m_port >= m_reports.size() || m_speeds.isEmpty();
}

QString KktSearch::nextPort() const
{
    return finished() ? QString() : m_reports[m_port].port;
}

int32_t KktSearch::nextSpeed() const
{
    return finished() ? 0 : speedsOf(m_port)[m_speed];
}

bool KktSearch::Step()
{
    if (m_stopped || finished())
        return false;
    KktPortReport& port = m_reports[m_port];
    // The run starts at a network port's first probe; nextPort resets it, which ends the run and
    // closes the held connection.
    if (!m_run && IsNetworkPortName(port.port))
        m_run = std::make_unique<KktLinkRun>(m_link);
    KktLinkArgs args;
    args.port = port.port;
    const QList<int32_t>& speeds = speedsOf(m_port);
    // A raw TCP entry of 0 still needs some speed in the arguments, so the fastest listed speed is
    // filled in.
    args.speed = speeds[m_speed] > 0 ? speeds[m_speed] : m_speeds.first();  // raw TCP: not sent
    args.timeOut = ProbeTimeOutMs(port.port, speeds[m_speed]);
    args.numKkt = m_numKkt;

    // A probe is the search's business, not a command of the window: whoever watches the link's
    // commands is not told of it.
    KktCommandReport probe;
    // The watcher is put back after the probe, so the window's observer keeps working once the
    // search is over.
    const KktCommandObserver watcher = m_link.commandObserver();
    m_link.setCommandObserver([&probe](const KktCommandReport& r) { probe = r; });
    KktStatusInfo info;
    m_link.KktStatus(args, info);
    m_link.setCommandObserver(watcher);

    ++port.probes;
    const auto nextPort = [this] {
        m_run.reset();
        ++m_port;
        m_speed = 0;
        m_sawBytes = false;
    };
    // Any answer with a valid checksum counts as found, a busy status included; the status is kept
    // in the report.
    if (!probe.linkFailed) {
        port.verdict = KktPortVerdict::Found;
        port.speed = speeds[m_speed];
        port.status = probe.result;
        m_waitedMs += args.timeOut;
        nextPort();
        return true;
    }
    if (probe.result == KKT_PORT_FAILED) {
        port.systemText = probe.openError;
        port.openFailure = probe.openFailure;
        if (probe.openFailure == PortOpenFailure::Settings) {
            // A speed the adapter cannot do says nothing of the others.
            if (++m_speed >= speeds.size()) {
                // Settings refused on every speed: Noise if damaged answers came earlier, Refused
                // otherwise.
                port.verdict = m_sawBytes ? KktPortVerdict::Noise : KktPortVerdict::Refused;
                nextPort();
            }
            return true;
        }
        // Opening does not depend on the speed: the other speeds would fail the same way.
        switch (probe.openFailure) {
        case PortOpenFailure::Missing: port.verdict = KktPortVerdict::Missing; break;
        case PortOpenFailure::Denied: port.verdict = KktPortVerdict::Denied; break;
        case PortOpenFailure::Busy: port.verdict = KktPortVerdict::Busy; break;
        default: port.verdict = IsNetworkPortName(port.port) ? KktPortVerdict::Unreachable : KktPortVerdict::Busy;
        }
        nextPort();
        return true;
    }
    // Probes that reached the line count their whole time-out toward progress, whether they were
    // answered in time or not.
    m_waitedMs += args.timeOut;
    // A network port's connection is kept: what a register at another speed may still send is
    // dropped on it, silence included, instead of connecting anew.
    const bool moreSpeeds = m_speed + 1 < speeds.size();
    // Draining follows damaged bytes, and also any probe of a held network run whose connection is
    // intact while more speeds remain.
    if (probe.result == KKT_BAD_CHECKSUM || (m_run && !probe.connectionBroken && moreSpeeds)) {
        m_sawBytes = m_sawBytes || probe.result == KKT_BAD_CHECKSUM;
        // A register at another speed may still be sending: its tail would spoil the next probe.
        // It runs at most as long as an answer at the lowest speed; it is over once the line has
        // stayed quiet for two byte times at this speed plus a USB adapter's latency timer.
        constexpr int kAdapterLatencyMs = 16;
        // One byte time rounded up to ms. Example: 115200 baud gives 1 ms, so the quiet time is 2
        // + 16 = 18 ms; 9600 baud gives 2 ms and a quiet time of 20 ms.
        const int byteMs = (10 * 1000 + args.speed - 1) / args.speed;
        m_link.DrainKktPort(args, 2 * byteMs + kAdapterLatencyMs, ProbeTimeOutMs(KktLineSpeeds().front()));
    }
    // After the last speed, the verdict is Noise if any probe saw damaged bytes and Silent
    // otherwise.
    if (++m_speed >= speeds.size()) {
        port.verdict = m_sawBytes ? KktPortVerdict::Noise : KktPortVerdict::Silent;
        nextPort();
    }
    return true;
}

int64_t KktSearch::remainingMs() const
{
    int64_t left = 0;
    // Sums the probe time-outs still ahead, starting the current port at its current speed and
    // every later port at its first.
    for (int p = m_port; p < m_reports.size(); ++p) {
        const QList<int32_t>& speeds = speedsOf(p);
        for (int s = p == m_port ? m_speed : 0; s < speeds.size(); ++s)
            left += ProbeTimeOutMs(m_reports[p].port, speeds[s]);
    }
    return left;
}

int KktSearch::percent() const
{
    if (finished())
        return 100;
    const int64_t left = remainingMs();
    const int64_t total = m_waitedMs + left;
    // Example: 3000 ms waited and 9000 ms left give 25 percent.
    return total > 0 ? int(m_waitedMs * 100 / total) : 0;
}

QList<KktPortReport> KktSearch::found() const
{
    QList<KktPortReport> hits;
    for (const KktPortReport& r : m_reports)
        if (r.verdict == KktPortVerdict::Found)
            hits << r;
    return hits;
}
