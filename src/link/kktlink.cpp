/*
 * Carries register commands over one port through one shared frame. Each public command gives
 * RunCommand a request (letter, length, byte 7) and two callbacks: build fills the body after
 * BuildHeader, and decode reads the answer fields once CheckAnswer passes. RunCommand opens the
 * port, retries while a network device server is still letting go of its line, and tells the
 * observer the outcome. RunAttempts repeats the exchange while the status byte is a busy one, and
 * reconnects after a broken connection within the command's time-out. ReleasePort and EndRun
 * decide whether a run keeps a network connection; m_heldPort, m_heldSpeed and m_heldDirty carry
 * that decision to the next command.
 */
#include "link/kktlink.h"

#include "link/linepause.h"
#include "link/netaddress.h"
#include "link/recordlayout.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace {

// Closes the port on every way out of a command, exceptions included.
class PortGuard {
public:
    explicit PortGuard(std::function<void()> close) : m_close(std::move(close)) {}
    // The callback runs in the destructor, so it fires whenever the enclosing block is left, by
    // return or by exception.
    ~PortGuard() { m_close(); }

private:
    std::function<void()> m_close;
};

// Each text line of the registration fields takes 24 bytes; Put and Get share it so both layouts
// advance by the same widths.
constexpr int kRegFieldsTextWidth = 24;

}  // namespace

KktLink::KktLink() : KktLink(&CreateSerialPort) {}

// The factory is called once here; every later open and close works on this same port object.
KktLink::KktLink(std::function<std::unique_ptr<SerialPort>()> portFactory)
    : m_portFactory(std::move(portFactory)), m_port(m_portFactory())
{
}

KktLink::~KktLink() = default;

bool KktLink::Holds(const KktLinkArgs& link) const
{
    // A held connection serves only the same port name, and only while it is open and not broken;
    // a different speed is dealt with by OpenKktPort.
    return !m_heldPort.isEmpty() && m_heldPort == link.port && m_port->isOpen() && !m_port->broken();
}

bool KktLink::OpenKktPort(const KktLinkArgs& link)
{
    if (link.openDelay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(link.openDelay));
    // Set first: a network port connects within the time-out.
    m_port->setReadTimeouts(kIntervalTimeoutMs, link.timeOut);
    // A dirty connection is never reused, so it is closed and opened anew and any late answer on
    // it is lost. Example: held at 19200 and asked for 115200, setSpeed is tried; if it fails,
    // control falls through to a fresh open.
    if (Holds(link) && !m_heldDirty) {
        // Over RFC 2217 another speed is set on the open connection.
        if (link.speed == m_heldSpeed || m_port->setSpeed(link.speed)) {
            m_heldSpeed = link.speed;
            return true;
        }
    }
    // Closing also clears the held state, so a failed open leaves nothing held.
    CloseKktPort();
    return m_port->open(link.port, link.speed);
}

void KktLink::CloseKktPort()
{
    m_port->close();
    m_heldPort.clear();
    m_heldDirty = false;
}

void KktLink::ReleasePort(const KktLinkArgs& link, bool answered)
{
    // Only inside a run, and only for a sound network connection that the server did not refuse
    // after opening, is the port kept; an unanswered command marks it dirty so the next
    // OpenKktPort reconnects.
    if (m_runDepth > 0 && IsNetworkPortName(link.port) && m_port->isOpen() && !m_port->broken()
        && !m_port->refusedAfterOpen()) {
        m_heldPort = link.port;
        m_heldSpeed = link.speed;
        m_heldDirty = !answered;
        return;
    }
    CloseKktPort();
    // Outside a run each command ends the port's run itself; inside one that is left to the
    // outermost EndRun.
    if (m_runDepth == 0)
        m_port->endRun();
}

void KktLink::EndRun()
{
    // A call at depth 0 does nothing, so an unmatched EndRun neither underflows the depth nor
    // closes a port.
    if (m_runDepth > 0 && --m_runDepth == 0) {
        CloseKktPort();
        m_port->endRun();
    }
}

void KktLink::DrainKktPort(const KktLinkArgs& link, int quietMs, int capMs)
{
    const bool held = Holds(link);
    if (!held) {
        // While it opens, the port uses quietMs as its interval time-out and at least the
        // command's time-out in total.
        m_port->setReadTimeouts(quietMs, std::max(quietMs, link.timeOut));
        if (!m_port->open(link.port, link.speed))
            return;
    }
    // The guard puts back the usual time-outs. A held connection that is still sound stays held
    // and becomes clean; otherwise the port is released as unanswered.
    PortGuard guard([this, &link, held] {
        m_port->setReadTimeouts(kIntervalTimeoutMs, link.timeOut);
        if (held && m_port->isOpen() && !m_port->broken())
            m_heldDirty = false;  // what was late has been dropped
        else
            ReleasePort(link, false);
    });
    // Interval and total time-outs are both quietMs, so each read returns once the line has been
    // quiet that long.
    m_port->setReadTimeouts(quietMs, quietMs);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
    std::array<uint8_t, 256> sink{};
    // The cap is checked only between reads, so the last read may run up to quietMs past it.
    while (std::chrono::steady_clock::now() < until && m_port->read(sink.data(), int64_t(sink.size())) > 0) {
    }
}

void KktLink::PurgeKktPort()
{
    m_port->purge();
    PauseAtLeast(std::chrono::milliseconds(1));
}

bool KktLink::ExchangeFrame(uint32_t answerLength)
{
    // Purging drops stale input, so the read below sees only bytes that arrived after this
    // request.
    PurgeKktPort();
    if (m_port->broken())
        return false;
    const uint32_t length = m_frame.count;
    m_frame.count = static_cast<uint32_t>(m_port->write(m_frame.buf.data(), m_frame.count));
    // Nothing went out and the port is broken: the request length is put back and false tells
    // RunAttempts that the request never left.
    if (m_frame.count == 0 && m_port->broken()) {
        m_frame.count = length;
        return false;
    }
    if (m_log)
        m_log->DumpKktFrame(m_frame.buf.data(), m_frame.count, false);
    m_frame.count = 0;
    // Reads at most answerLength bytes; count becomes the number that actually arrived, 0 on
    // silence.
    m_frame.count = static_cast<uint32_t>(m_port->read(m_frame.buf.data(), answerLength));
    // Answer fields are taken only from bytes that arrived: what the request left behind reads as zero.
    std::fill(m_frame.buf.begin() + m_frame.count, m_frame.buf.end(), uint8_t{0});
    if (m_log)
        m_log->DumpKktFrame(m_frame.buf.data(), m_frame.count, true);
    return true;
}

void KktLink::LinkEvent(const QString& text)
{
    m_linkEvents << text;
    if (m_log)
        m_log->LinkEvent(text);
}

// Pauses between opens double from 10 ms to at most 500 ms (10, 20, 40, ... 320, 500, 500), and
// each pause is cut to the time left before `by`. Each open may use only the time that is left,
// and the usual time-outs are put back after it.
bool KktLink::Reconnect(const KktLinkArgs& link, LinkClock::time_point by)
{
    // The break's text is kept before any new attempt, so the final message names both the break
    // and the last open failure.
    const QString broke = m_port->errorString();
    LinkEvent(QStringLiteral("Связь с %1 прервана: %2. Новое соединение...").arg(link.port, broke));
    const auto began = LinkClock::now();
    constexpr int kFirstPauseMs = 10;
    constexpr int kLongestPauseMs = 500;
    int pause = kFirstPauseMs;
    QString met;
    for (;;) {
        CloseKktPort();
        const int left = MsLeft(by);
        if (left == 0)
            break;
        m_port->setReadTimeouts(kIntervalTimeoutMs, left);
        const bool opened = m_port->open(link.port, link.speed);
        m_port->setReadTimeouts(kIntervalTimeoutMs, link.timeOut);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(LinkClock::now() - began).count();
        if (opened) {
            LinkEvent(QStringLiteral("Связь с %1 восстановлена за %2 мс.").arg(link.port).arg(took));
            return true;
        }
        met = PortOpenFailureText(m_port->openFailure(), m_port->errorString());
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(pause, MsLeft(by))));
        pause = std::min(2 * pause, kLongestPauseMs);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(LinkClock::now() - began).count();
    // When the deadline had already passed before any open was tried, met stays empty and only the
    // break's text is reported.
    m_brokenError = met.isEmpty() ? broke
                                  : QStringLiteral("%1; за %2 мс новое соединение не удалось: %3").arg(broke).arg(took).arg(met);
    LinkEvent(QStringLiteral("Связь с %1 не восстановлена: %2.").arg(link.port, m_brokenError));
    return false;
}

KktResult KktLink::CheckAnswer() const
{
    // A count of 0 means nothing arrived; a nonzero checksum result marks damage.
    if (m_frame.count == 0)
        return KKT_NO_ANSWER;
    // One to three bytes hold no status byte and no checksum worth the name.
    if (m_frame.count <= 3 || m_frame.CheckFrameChecksum() != 0)
        return KKT_BAD_CHECKSUM;
    return KKT_OK;
}

// Header layout: bytes 0–1 start markers, 2–5 the register number, 6 the command letter, 7 the
// request's byte 7; build() writes from byte 8 on.
void KktLink::BuildHeader(const Request& request, int32_t numKkt)
{
    m_frame.buf[0] = KktFrame::kStart0;
    m_frame.buf[1] = KktFrame::kStart1;
    m_frame.PutFrameInt(2, 4, static_cast<uint32_t>(numKkt));
    m_frame.buf[6] = static_cast<uint8_t>(request.code);
    m_frame.buf[7] = request.byte7;
}

KktResult KktLink::RunCommand(const KktLinkArgs& link, const Request& request, uint32_t answerLength,
                              const std::function<void()>& build, const std::function<void(uint8_t)>& decode)
{
    // Per-command state is cleared first, so lastBreak and lastRequestMayHaveArrived describe only
    // this command.
    m_brokenError.clear();
    m_requestMayHaveArrived = false;
    m_linkEvents.clear();
    // Open-failure details are filled only when the port failed to open; connectionBroken only for
    // no answer after a recorded break.
    const auto report = [&](KktResult result, bool linkFailed) {
        if (m_observer) {
            KktCommandReport r;
            r.command = request.code;
            r.link = link;
            r.result = result;
            r.linkFailed = linkFailed;
            if (result == KKT_PORT_FAILED && linkFailed) {
                r.openFailure = m_port->openFailure();
                r.openError = m_port->errorString();
            }
            r.connectionBroken = result == KKT_NO_ANSWER && !m_brokenError.isEmpty();
            r.brokenError = m_brokenError;
            r.requestMayHaveArrived = m_requestMayHaveArrived;
            r.linkEvents = m_linkEvents;
            m_observer(r);
        }
        return result;
    };
    // A device server lets go of its line a few milliseconds after a client has gone and meanwhile
    // tells a new one that the line is in use, or closes it without a word while it cannot open the
    // line: the next command meets its predecessor. Such a refusal is tried again for a moment;
    // nothing of it reached the register.
    const auto started = std::chrono::steady_clock::now();
    // True only for a network port whose open met Busy or Closed, within min(timeOut, 500) ms of
    // the command's start. Example: timeOut 3500 gives a 500 ms window, timeOut 200 gives 200 ms.
    const auto serverReleasing = [&] {
        const auto waited = std::chrono::steady_clock::now() - started;
        const PortOpenFailure failure = m_port->openFailure();
        return (failure == PortOpenFailure::Busy || failure == PortOpenFailure::Closed) && IsNetworkPortName(link.port)
            && waited < std::chrono::milliseconds(std::min(link.timeOut, kServerReleaseMs));
    };
    KktResult result = KKT_OK;
    bool linkFailed = false;
    for (;;) {
        if (!OpenKktPort(link)) {
            if (!serverReleasing())
                return report(KKT_PORT_FAILED, true);
        } else {
            {
                // The port is released before the refusal check below, with answered true only
                // when the attempts ended in a whole answer.
                PortGuard guard([&] { ReleasePort(link, !linkFailed); });
                linkFailed = true;  // until the attempts say otherwise: an exception leaves no whole answer
                result = RunAttempts(link, request, answerLength, build, decode, linkFailed);
            }
            // A network port may learn only from the server's first words that it never reached a
            // register.
            if (!linkFailed || !m_port->refusedAfterOpen())
                break;
            // A refusal after opening is reported as a port failure, not as no answer, since
            // nothing reached the register.
            result = KKT_PORT_FAILED;
            if (!serverReleasing())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kServerRetryPauseMs));
    }
    return report(result, linkFailed);
}

// The outer loop counts busy-status repeats up to kAttempts; the inner loop resends after
// reconnections without using up an attempt.
KktResult KktLink::RunAttempts(const KktLinkArgs& link, const Request& request, uint32_t answerLength,
                               const std::function<void()>& build, const std::function<void(uint8_t)>& decode,
                               bool& linkFailed)
{
    // A break is bridged within the time-out from the first one on; the attempts are not counted.
    std::optional<LinkClock::time_point> reconnectBy;
    KktResult result = KKT_OK;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        for (;;) {
            // The frame is rebuilt on every pass because ExchangeFrame overwrites the buffer with
            // the answer.
            m_frame.Clear();
            BuildHeader(request, link.numKkt);
            build();
            // The terminator goes three bytes before the end of the request; SetFrameChecksum is
            // called after the length is set.
            m_frame.buf[request.length - 3] = KktFrame::kTerminator;
            m_frame.count = request.length;
            m_frame.SetFrameChecksum();
            const bool left = ExchangeFrame(answerLength);
            // The inner loop ends on a sound connection, or on a refusal after opening, which
            // RunCommand deals with.
            if (!m_port->broken() || m_port->refusedAfterOpen())
                break;
            // The request went out and must not be sent twice: the command ends with no answer and
            // no reconnection.
            if (left && !MaySendTwice(request.code)) {
                m_brokenError = m_port->errorString();
                m_requestMayHaveArrived = true;
                LinkEvent(QStringLiteral("Связь с %1 прервана после запроса: %2. Запрос не повторяется.")
                              .arg(link.port, m_brokenError));
                linkFailed = true;
                return KKT_NO_ANSWER;
            }
            // The deadline is set at the first break only, so later breaks share it. Example:
            // timeOut 3500 and a first break at time t means every reconnection must succeed by t
            // + 3500 ms.
            if (!reconnectBy)
                reconnectBy = LinkClock::now() + std::chrono::milliseconds(link.timeOut);
            if (!Reconnect(link, *reconnectBy)) {
                linkFailed = true;
                return KKT_NO_ANSWER;
            }
        }
        result = CheckAnswer();
        // linkFailed ends false only for an answer with a valid checksum; no answer and a bad
        // checksum both stop the attempts.
        linkFailed = result != KKT_OK;
        if (linkFailed)
            break;
        // Byte 3 is the register's status; a busy status 20–22 leads to another attempt, and after
        // the tenth the busy status itself is returned.
        result = m_frame.buf[3];
        decode(result);
        if (!IsRepeatStatus(result))
            break;
    }
    return result;
}

KktResult KktLink::KktStatus(const KktLinkArgs& link, KktStatusInfo& info)
{
    // Offset and width pairs for the fifteen values, read back to back from byte 4 through byte
    // 27.
    static constexpr std::array<std::pair<int, int>, 15> kFields = {
        {{4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 4},
         {20, 1}, {21, 1}, {22, 6}}};
    // An 11-byte request with an empty body; up to 31 answer bytes are read.
    return RunCommand(
        link, {'u', 11, 11}, 31, [] {},
        [&](uint8_t) {
            for (size_t i = 0; i < kFields.size(); ++i)
                info.values[i] = m_frame.GetFrameInt(kFields[i].first, kFields[i].second);
        });
}

KktResult KktLink::KktParam(const KktLinkArgs& link, uint8_t mode, uint8_t table, uint8_t row, uint8_t field,
                            QString& value)
{
    return RunCommand(
        link, {'p', 79, 79}, 74,
        [&] {
            // Mode, table, row and field take bytes 8–11; a written value fills the 64 bytes from
            // 12, ending just before the terminator at 76 (79 − 3).
            m_frame.buf[8] = mode;
            m_frame.buf[9] = table;
            m_frame.buf[10] = row;
            m_frame.buf[11] = field;
            if (mode == KKT_WRITE)
                m_frame.PutFrameText(value, 12, 64);
        },
        [&](uint8_t) {
            if (mode == KKT_READ)
                value = m_frame.GetFrameText(7, 64);
        });
}

KktResult KktLink::KktGoods(const KktLinkArgs& link, uint8_t mode, uint16_t& code, KktGoodsItem& item)
{
    return RunCommand(
        link, {'T', 77, 77}, 72,
        [&] {
            m_frame.buf[8] = mode;
            // The goods code takes bytes 9–10 and the item follows from byte 11, before the
            // terminator at 74.
            m_frame.PutFrameInt(9, 2, code);
            if (mode != KKT_WRITE)
                return;
            PutGoodsItem(m_frame, 11, item);
        },
        [&](uint8_t status) {
            // While the register is busy, code and item are left as they were; otherwise the
            // answer gives the code at bytes 4–5 and the item from byte 6.
            if (IsRepeatStatus(status))
                return;
            code = static_cast<uint16_t>(m_frame.GetFrameInt(4, 2));
            GetGoodsItem(m_frame, 6, item);
        });
}

KktResult KktLink::KktAgent(const KktLinkArgs& link, uint8_t mode, KktAgentRecord& agent)
{
    return RunCommand(
        link, {'a', 256, 0}, 251,
        [&] {
            // The request is 256 bytes long but carries 0 in byte 7, unlike the commands whose two
            // values match.
            m_frame.buf[8] = mode;
            m_frame.buf[9] = agent.number;
            if (mode != KKT_WRITE)
                return;
            PutAgentRecord(m_frame, 10, agent);
        },
        [&](uint8_t status) {
            // Only a read that is not busy changes the record; a write leaves the caller's record
            // untouched.
            if (mode != KKT_READ || IsRepeatStatus(status))
                return;
            agent.number = m_frame.buf[4];
            GetAgentRecord(m_frame, 5, agent);
        });
}

KktResult KktLink::KktClearBase(const KktLinkArgs& link, uint8_t& status)
{
    // Each decoded answer stores its status byte, so a busy status repeated to the end is what
    // status holds.
    return RunCommand(link, {'c', 11, 11}, 7, [] {}, [&](uint8_t s) { status = s; });
}

KktResult KktLink::KktRegData(const KktLinkArgs& link, RegistrationData& data)
{
    // The answer may be up to 603 bytes: a flag at 4, the serial number at bytes 5–8, then the
    // registration fields from byte 9.
    return RunCommand(link, {'g', 11, 0}, 603, [] {},
                      [&](uint8_t) {
                          data.Registered = m_frame.buf[4];
                          data.SerialNumber = static_cast<uint32_t>(m_frame.GetFrameInt(5, 4));
                          GetRegistrationFields(m_frame, 9, data);
                      });
}

KktResult KktLink::KktRegister(const KktLinkArgs& link, uint8_t reregistration, const ReasonFlags& reasons,
                               const RegistrationData& data)
{
    return RunCommand(
        link, {'x', 607, 0}, 7,
        [&] {
            // Byte 8 says whether this is a reregistration, the reason flags follow from byte 9,
            // and the fields start at 13; the terminator sits at 604.
            m_frame.buf[8] = reregistration;
            for (size_t i = 0; i < reasons.size(); ++i)
                m_frame.buf[9 + i] = reasons[i];
            PutRegistrationFields(m_frame, 13, data);
        },
        [](uint8_t) {});
}

void PutRegistrationFields(KktFrame& frame, int offset, const RegistrationData& d)
{
    // `at` advances by each field's width, so the order of the calls below is the layout;
    // GetRegistrationFields must read in exactly this order.
    int at = offset;
    auto num = [&](uint64_t v, int width) {
        frame.PutFrameInt(at, width, v);
        at += width;
    };
    auto txt = [&](const QString& v, int width) {
        frame.PutFrameText(v, at, width);
        at += width;
    };
    num(d.RegNum, 7);
    num(d.InnUser, 5);
    num(d.InnOFD, 5);
    num(d.ModeFlags, 1);
    num(d.AgentFlags, 1);
    num(d.TaxFlags, 1);
    num(d.SetPrinter, 1);
    num(d.AkcizGood, 1);
    txt(d.NameCassir, 40);
    txt(d.PosCassir, kRegFieldsTextWidth);
    for (const auto& line : d.NameUser) txt(line, kRegFieldsTextWidth);
    for (const auto& line : d.Adress) txt(line, kRegFieldsTextWidth);
    for (const auto& line : d.Place) txt(line, kRegFieldsTextWidth);
    for (const auto& line : d.WebsiteFNS) txt(line, kRegFieldsTextWidth);
    for (const auto& line : d.EmailSender) txt(line, kRegFieldsTextWidth);
    for (const auto& line : d.NameOFD) txt(line, kRegFieldsTextWidth);
    txt(d.NumAuto, 20);
    num(d.InnCassir, 5);
}

void GetRegistrationFields(const KktFrame& frame, int offset, RegistrationData& d)
{
    // Mirrors PutRegistrationFields width for width; any change to one layout must be made in the
    // other.
    int at = offset;
    auto num = [&](int width) {
        const uint64_t v = frame.GetFrameInt(at, width);
        at += width;
        return v;
    };
    auto txt = [&](int width) {
        QString v = frame.GetFrameText(at, width);
        at += width;
        return v;
    };
    d.RegNum = num(7);
    d.InnUser = num(5);
    d.InnOFD = num(5);
    d.ModeFlags = static_cast<uint8_t>(num(1));
    d.AgentFlags = static_cast<uint8_t>(num(1));
    d.TaxFlags = static_cast<uint8_t>(num(1));
    d.SetPrinter = static_cast<uint8_t>(num(1));
    d.AkcizGood = static_cast<uint8_t>(num(1));
    d.NameCassir = txt(40);
    d.PosCassir = txt(kRegFieldsTextWidth);
    for (auto& line : d.NameUser) line = txt(kRegFieldsTextWidth);
    for (auto& line : d.Adress) line = txt(kRegFieldsTextWidth);
    for (auto& line : d.Place) line = txt(kRegFieldsTextWidth);
    for (auto& line : d.WebsiteFNS) line = txt(kRegFieldsTextWidth);
    for (auto& line : d.EmailSender) line = txt(kRegFieldsTextWidth);
    for (auto& line : d.NameOFD) line = txt(kRegFieldsTextWidth);
    d.NumAuto = txt(20);
    d.InnCassir = num(5);
}
