/*
 * Implements the telnet layer of an RFC 2217 link. Outgoing bytes are built here: escaped data,
 * com port subnegotiations, line settings and the opening greeting. Incoming bytes pass through
 * Feed, a byte-at-a-time state machine whose state survives between calls, so an IAC pair or a
 * command split across two reads still parses. Option requests go to Option, which queues answers
 * that the caller collects with TakeReplies. A finished subnegotiation goes to SubnegotiationDone,
 * which keeps only the speed the server reports.
 */
#include "link/telnetcodec.h"

using namespace Telnet;

namespace {
// A subnegotiation the link reads is a few bytes long; a longer one is kept only in part.
constexpr int kSubKept = 16;
}  // namespace

QByteArray TelnetEscape(const uint8_t* data, int64_t size)
{
    QByteArray out;
    // This capacity is only a guess of one 0xFF in eight bytes; input that has more simply grows
    // the array.
    out.reserve(int(size + size / 8 + 1));
    for (int64_t i = 0; i < size; ++i) {
        out.append(char(data[i]));
        if (data[i] == kIac)
            out.append(char(kIac));
    }
    return out;
}

QByteArray ComPortCommand(uint8_t command, const QByteArray& value)
{
    QByteArray out;
    out.append(char(kIac)).append(char(kSb)).append(char(kComPortOption)).append(char(command));
    // The value is escaped so that a 0xFF inside it, such as in a speed's bytes, is not read as
    // IAC ending the subnegotiation.
    out.append(TelnetEscape(reinterpret_cast<const uint8_t*>(value.constData()), value.size()));
    out.append(char(kIac)).append(char(kSe));
    return out;
}

QByteArray ComPortLineSettings(int32_t speed)
{
    // Speed goes out in network byte order; for example, 19200 is 0x00004B00 and gives the bytes
    // 00 00 4B 00.
    const auto u = static_cast<uint32_t>(speed);
    QByteArray baud;  // four bytes, network order
    baud.append(char(u >> 24)).append(char(u >> 16)).append(char(u >> 8)).append(char(u));
    return ComPortCommand(kSetBaudrate, baud) + ComPortCommand(kSetDatasize, QByteArray(1, char(8)))
        + ComPortCommand(kSetParity, QByteArray(1, char(kParityNone)))
        + ComPortCommand(kSetStopsize, QByteArray(1, char(kStopsizeOne)));
}

TelnetSession::TelnetSession()
{
    // These start as agreed, matching what Greeting offers, so the server's DO or WILL for them
    // needs no answer.
    m_will[kBinary] = m_will[kSuppressGoAhead] = m_will[kComPortOption] = true;
    m_do[kBinary] = m_do[kSuppressGoAhead] = true;
}

QByteArray TelnetSession::Greeting() const
{
    QByteArray out;
    for (const auto& [verb, option] : {std::pair{kWill, kBinary}, {kDo, kBinary}, {kWill, kSuppressGoAhead},
                                       {kDo, kSuppressGoAhead}, {kWill, kComPortOption}})
        out.append(char(kIac)).append(char(verb)).append(char(option));
    return out;
}

QByteArray TelnetSession::TakeReplies()
{
    QByteArray out;
    // Swapping leaves m_replies empty, so each queued answer is handed out once.
    out.swap(m_replies);
    return out;
}

void TelnetSession::Reply(uint8_t verb, uint8_t option)
{
    m_replies.append(char(kIac)).append(char(verb)).append(char(option));
}

// Answers only what changes a state, so that two sides that disagree do not talk forever.
void TelnetSession::Option(uint8_t verb, uint8_t option)
{
    // BINARY is tracked per direction: DO and DONT govern what we send, while WILL and WONT govern
    // what the server sends.
    if (option == kBinary) {
        if (verb == kDo || verb == kDont)
            m_binaryOut = verb == kDo ? ComPort::Accepted : ComPort::Refused;
        else
            m_binaryIn = verb == kWill ? ComPort::Accepted : ComPort::Refused;
    }
    switch (verb) {
    case kDo:
        if (option == kComPortOption)
            m_comPort = ComPort::Accepted;
        // Each unwanted option is refused only once, so a server that keeps repeating DO gets no
        // further answers.
        if (!m_will[option] && !m_refusedWill[option]) {
            m_refusedWill[option] = true;
            Reply(kWont, option);
        }
        break;
    case kDont:
        if (option == kComPortOption)
            m_comPort = ComPort::Refused;
        // DONT is acknowledged only when it turns off something we were doing; repeating it
        // changes nothing and gets no reply.
        if (m_will[option]) {
            m_will[option] = false;
            Reply(kWont, option);
        }
        break;
    case kWill:
        if (!m_do[option] && !m_refusedDo[option]) {
            m_refusedDo[option] = true;
            Reply(kDont, option);
        }
        break;
    case kWont:
        if (m_do[option]) {
            m_do[option] = false;
            Reply(kDont, option);
        }
        break;
    default:
        break;
    }
}

void TelnetSession::Feed(const uint8_t* bytes, int64_t size, QByteArray& data)
{
    for (int64_t i = 0; i < size; ++i) {
        const uint8_t b = bytes[i];
        switch (m_state) {
        case State::Data:
            if (b == kIac) {
                m_state = State::Iac;
            } else {
                // Set when a data byte arrives before any command has arrived; once true it stays
                // true.
                m_dataFirst = m_dataFirst || !m_sawCommand;
                data.append(char(b));
            }
            break;
        case State::Iac:
            if (b == kIac) {
                m_dataFirst = m_dataFirst || !m_sawCommand;
                data.append(char(kIac));
                m_state = State::Data;
                break;
            }
            m_sawCommand = true;
            // The four verbs are consecutive (WILL 251 to DONT 254), and each is followed by one
            // option byte.
            if (b >= kWill && b <= kDont) {
                m_verb = b;
                m_state = State::Option;
            } else {
                m_state = b == kSb ? State::Sub : State::Data;  // NOP, GA and the like carry nothing
                m_sub.clear();
            }
            break;
        case State::Option:
            Option(m_verb, b);
            m_state = State::Data;
            break;
        case State::Sub:
            if (b == kIac)
                m_state = State::SubIac;
            else if (m_sub.size() < kSubKept)
                m_sub.append(char(b));
            break;
        case State::SubIac:
            if (b == kIac) {  // a doubled 0xFF is content
                if (m_sub.size() < kSubKept)
                    m_sub.append(char(kIac));
                m_state = State::Sub;
            } else {  // IAC SE ends it
                // Any byte other than a second IAC ends the subnegotiation, not only SE.
                SubnegotiationDone();
                m_state = State::Data;
            }
            break;
        }
    }
}

// Of the server's acknowledgements and notifications only the speed it set matters to the link.
void TelnetSession::SubnegotiationDone()
{
    constexpr int kBaudReplySize = 6;  // option, command, four bytes in network order
    // For example, the server's reply 44, 101, 0, 0, 0x4B, 0 gives a speed of 19200, since 101 is
    // the offset plus SET-BAUDRATE. Every other subnegotiation is discarded.
    if (m_sub.size() == kBaudReplySize && uint8_t(m_sub[0]) == kComPortOption
        && uint8_t(m_sub[1]) == kServerReplyOffset + kSetBaudrate) {
        const auto byte = [this](int i) { return uint32_t(uint8_t(m_sub[i])); };
        m_serverBaud = byte(2) << 24 | byte(3) << 16 | byte(4) << 8 | byte(5);
    }
    m_sub.clear();
}
