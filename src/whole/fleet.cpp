/*
 * Runs one job on many registers at once and words the outcome. RunFleet starts a pool of threads
 * that take registers by a shared atomic index. WorkRegister gives each register a link of its
 * own, passes the job progress hooks bound to the register's index, runs the job inside one link
 * run and times it. The other functions derive per-register file names from a pattern and look for
 * clashing names or ports before a run, read serial numbers, turn a link's last failure into
 * words, and lay out the closing table.
 */
#include "whole/fleet.h"

#include "history/historyrun.h"

#include "link/netaddress.h"
#include "link/portnames.h"
#include "text/messageline.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// One register's whole work, from its link's making to its report: everything of one register
// happens inside this one call.
void WorkRegister(int i, const TFleetRegister& reg, const TFleetJob& job, const TFleetHooks& hooks,
                  TFleetReport& report)
{
    // The time covers the started hook and the link's making as well as the job.
    QElapsedTimer clock;
    clock.start();
    if (hooks.started)
        hooks.started(i);
    // A link per register means threads share no link state; each gets a port from the factory
    // when one is given.
    const auto link = hooks.portFactory ? std::make_unique<KktLink>(hooks.portFactory) : std::make_unique<KktLink>();
    if (hooks.frameLog)
        link->setFrameLog(hooks.frameLog(i));
    TWholeHooks h;
    if (hooks.progress)
        h.progress = [&hooks, i](const TWholeProgress& p) { hooks.progress(i, p); };
    h.aborted = hooks.aborted;
    report.link = reg.link;
    report.name = reg.name;
    {
        // One run: a network register stays connected from the job's first request to its last.
        const KktLinkRun run(*link);
        job(*link, reg.link, h, report);
    }
    report.ms = clock.elapsed();
    if (hooks.finished)
        hooks.finished(i, report);
}

}  // namespace

QList<TFleetReport> RunFleet(const QList<TFleetRegister>& registers, const TFleetJob& job, const TFleetHooks& hooks)
{
    // The list is sized before any thread starts, so each thread writes only the element at its
    // own index and no element moves meanwhile.
    QList<TFleetReport> reports(registers.size());
    for (int i = 0; i < registers.size(); ++i) {
        reports[i].link = registers[i].link;
        reports[i].name = registers[i].name;
    }
    // Each worker takes the next register in list order until none is left.
    std::atomic<int> next{0};
    // Workers are min(max(1, jobs), count): jobs 64 with 10 registers gives 10 threads, jobs 0
    // gives 1, and no registers gives no thread and an empty list.
    const int workers = int(qMin<qsizetype>(qMax(1, hooks.jobs), registers.size()));
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers));
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            // The atomic post-increment hands each index to exactly one thread; a thread ends when
            // it draws an index past the end.
            for (int i = next++; i < registers.size(); i = next++)
                WorkRegister(i, registers[i], job, hooks, reports[i]);
        });
    }
    // Joining before returning keeps `reports` and every reference the lambdas captured valid
    // while they run.
    for (std::thread& t : threads)
        t.join();
    return reports;
}

QString RepeatedPort(const QStringList& ports)
{
    QStringList seen;
    for (const QString& port : ports) {
        NetPortAddress address;
        QString error;
        // A network name that parses is compared by its normalised address, lowercased; any other
        // name, unparsed network names included, by DevicePortKey. The later of two equal names is
        // returned.
        const QString key = IsNetworkPortName(port) && ParseNetPortName(port, address, error)
            ? NetPortName(address).toLower()
            : DevicePortKey(port);
        if (seen.contains(key))
            return port;
        seen << key;
    }
    return {};
}

namespace {

// A network address keeps its host and port, without the characters no file name may hold.
QString PortInFileName(const QString& port)
{
    // A network name keeps what follows "://", each run of ':', '[', ']' and '/' becoming one "-":
    // "[::1]:5555" gives "-1-5555". A device name keeps its last path component: "/dev/ttyUSB0"
    // gives "ttyUSB0".
    return IsNetworkPortName(port)
               ? QString(port).section(QStringLiteral("://"), 1).replace(QRegularExpression(QStringLiteral("[:\\[\\]/]+")),
                                                                         QStringLiteral("-"))
               : QFileInfo(port).fileName();
}

// A name from the shop's list as part of a file name: what Windows refuses in one (and control
// characters) becomes "-", and the dots and spaces Windows drops from its end go.
QString NameInFileName(const QString& name)
{
    QString safe = name;
    safe.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]+")), QStringLiteral("-"));
    // "Касса 1. " ends as "Касса 1"; a name of only dots and spaces ends empty, and the caller
    // then puts the port in its place.
    while (!safe.isEmpty() && (safe.back() == u'.' || safe.back() == u' '))
        safe.chop(1);
    return safe.trimmed();
}

}  // namespace

QString FleetFileName(const QString& pattern, const TFleetReport& report)
{
    QString name = pattern;
    // An empty serial, from a register that did not answer, gives "без-номера".
    name.replace(QStringLiteral("{serial}"), report.serial.isEmpty() ? QStringLiteral("без-номера") : report.serial);
    const QString port = PortInFileName(report.link.port);
    name.replace(QStringLiteral("{port}"), port);
    const QString listed = NameInFileName(report.name);
    name.replace(QStringLiteral("{name}"), listed.isEmpty() ? port : listed);
    return name;
}

bool FleetPatternNamesEach(const QString& pattern)
{
    return pattern.contains(QStringLiteral("{serial}")) || pattern.contains(QStringLiteral("{port}")) ||
           pattern.contains(QStringLiteral("{name}"));
}

QString FleetFileClash(const QString& pattern, const QList<TFleetRegister>& registers)
{
    // Registers carry no serial number here, so with "{serial}" every name would hold "без-номера"
    // and seem to clash; such a pattern is not checked.
    if (pattern.contains(QStringLiteral("{serial}")))
        return {};
    QStringList seen;
    for (const TFleetRegister& r : registers) {
        TFleetReport report;
        report.link = r.link;
        report.name = r.name;
        // Compared as Windows and a case-blind file system would: "Касса 1" and "касса 1" are one file.
        const QString file = FleetFileName(pattern, report);
        if (seen.contains(file, Qt::CaseInsensitive))
            return file;
        seen << file;
    }
    return {};
}

QString ReadSerial(KktLink& link, const KktLinkArgs& args, QString* why)
{
    KktCommandReport last;
    KktResult r = KKT_OK;
    // AskSerial sets `r`; the observer keeps the last failed command so a failure can name its
    // cause.
    const QString serial = WatchingFailures(link, last, [&] { return AskSerial(link, args, &r); });
    if (r == KKT_OK)
        return serial;
    if (why)
        *why = FleetFailure(QStringLiteral("Ошибка (%1) при запросе регистрационных данных.").arg(r), last);
    return {};
}

QString FleetFailure(const QString& message, const KktCommandReport& last)
{
    // With no failed command on record, the message stands alone.
    const QString text = StatusLine(message);
    if (last.result == KKT_OK)
        return text;
    QString reason;
    // When the register answered, its status is the cause (a repeat status means it stayed busy).
    // Otherwise the link's failure is, in this order: port not opened, connection broken, no
    // answer, and else a bad checksum. For example, a link failure with KKT_NO_ANSWER and no
    // broken connection gives "нет ответа: <message>".
    if (!last.linkFailed)
        reason = KktLink::IsRepeatStatus(last.result) ? QStringLiteral("ККТ осталась занята")
                                                       : QStringLiteral("ККТ вернула ошибку %1").arg(last.result);
    else if (last.result == KKT_PORT_FAILED)
        reason = QStringLiteral("порт не открылся: ") + PortOpenFailureText(last.openFailure, last.openError);
    else if (last.connectionBroken)
        reason = QStringLiteral("связь прервана: ") + last.brokenError;
    else if (last.result == KKT_NO_ANSWER)
        reason = QStringLiteral("нет ответа");
    else
        reason = QStringLiteral("неверная контрольная сумма ответа");
    return reason + QStringLiteral(": ") + text;
}

void TakeWholeResult(const TWholeResult& r, const KktCommandReport& last, const QString& done, TFleetReport& report)
{
    report.entries = r.entries;
    report.ok = r.ok();
    report.result = r.ok() ? done : FleetFailure(r.message, last);
}

QString FleetSeconds(qint64 ms)
{
    // 12345 ms gives "12,3 с": one decimal, with a comma as the decimal point.
    return QStringLiteral("%1 с").arg(QString::number(ms / 1000.0, 'f', 1).replace(u'.', u','));
}

QStringList FleetTable(const QList<TFleetReport>& reports)
{
    // The name column appears only when at least one register has a name; unnamed ones then show
    // "-".
    const bool named = std::any_of(reports.begin(), reports.end(), [](const TFleetReport& r) { return !r.name.isEmpty(); });
    QStringList heading{QStringLiteral("Порт"), QStringLiteral("Заводской номер"), QStringLiteral("Результат"),
                        QStringLiteral("Записей"), QStringLiteral("Время")};
    if (named)
        heading.insert(1, QStringLiteral("Название"));
    QList<QStringList> rows{heading};
    for (const TFleetReport& r : reports) {
        QString serial = r.serial.isEmpty() ? QStringLiteral("-") : r.serial;
        if (!r.sourceSerial.isEmpty() && r.sourceSerial != r.serial)
            serial += QStringLiteral(" (копия с %1)").arg(r.sourceSerial);
        QStringList row{r.link.port, serial, (r.ok ? QStringLiteral("успешно: ") : QStringLiteral("ошибка: ")) + r.result,
                        QString::number(r.entries), FleetSeconds(r.ms)};
        if (named)
            row.insert(1, r.name.isEmpty() ? QStringLiteral("-") : r.name);
        rows.append(row);
    }
    // Widths are taken over every column but the last, heading included. Each such cell is padded
    // to its column's widest plus two blanks; the last is left unpadded, so no line ends in
    // blanks.
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c + 1 < row.size(); ++c)
            widths[c] = qMax(widths[c], row[c].size());
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c + 1 < row.size(); ++c)
            line += row[c].leftJustified(widths[c] + 2);
        lines << line + row.last();
    }
    return lines;
}
