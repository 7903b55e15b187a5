#pragma once
#include <QByteArray>
#include <array>
#include <cstdint>

// The telnet side of an RFC 2217 connection, without the socket: what the client says first, the
// com port commands, the data escaped one way and freed of commands the other way. 0xFF is data
// often enough here ("я" in Windows-1251, the first byte of many barcodes) that an escaping fault
// would corrupt real goods: it is doubled going out and undoubled coming in, also when a pair is
// split between two reads.
namespace Telnet {
constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kComPortOption = 44;
// Client-to-server com port commands (the server answers with the same number plus 100).
constexpr uint8_t kSetBaudrate = 1, kSetDatasize = 2, kSetParity = 3, kSetStopsize = 4, kPurgeData = 12;
constexpr uint8_t kServerReplyOffset = 100;
constexpr uint8_t kParityNone = 1, kStopsizeOne = 1, kPurgeBoth = 3;
}  // namespace Telnet

// Data bytes with every 0xFF doubled.
QByteArray TelnetEscape(const uint8_t* data, int64_t size);
// IAC SB COM-PORT-OPTION command value IAC SE, the value escaped.
QByteArray ComPortCommand(uint8_t command, const QByteArray& value);
// The line as the register needs it: `speed` baud, 8 data bits, no parity, one stop bit.
QByteArray ComPortLineSettings(int32_t speed);

class TelnetSession {
public:
    // Where an option the link needs stands: not yet answered, agreed, or refused by the server.
    enum class ComPort { Unknown, Accepted, Refused };

    TelnetSession();

    // Sent on connecting: binary and suppress-go-ahead both ways, and the com port option offered.
    QByteArray Greeting() const;

    // Takes bytes as they came from the server: data goes to `data`, commands are answered (see
    // TakeReplies) or dropped: option requests, the acknowledgements of the com port commands and
    // the server's line and modem state notifications alike.
    void Feed(const uint8_t* bytes, int64_t size, QByteArray& data);
    // Answers owed to the server for what Feed saw, once each; empty when none.
    QByteArray TakeReplies();

    ComPort comPort() const { return m_comPort; }
    // BINARY each way: without it a server may turn CR into CR NUL or CR LF and drop NUL bytes, which
    // frames are full of.
    ComPort binaryToServer() const { return m_binaryOut; }
    ComPort binaryFromServer() const { return m_binaryIn; }
    // The speed the server says it set, from its answer to SET-BAUDRATE; 0 until one came.
    uint32_t serverBaud() const { return m_serverBaud; }
    void forgetServerBaud() { m_serverBaud = 0; }
    // A telnet command has come (IAC and a command, not a doubled 0xFF).
    bool sawCommand() const { return m_sawCommand; }
    // Data came before any command: whatever answers is not a telnet server.
    bool dataFirst() const { return m_dataFirst; }

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    void Option(uint8_t verb, uint8_t option);
    void Reply(uint8_t verb, uint8_t option);
    void SubnegotiationDone();

    State m_state = State::Data;
    uint8_t m_verb = 0;
    std::array<bool, 256> m_will{};  // options this side performs
    std::array<bool, 256> m_do{};    // options this side asked the server to perform
    std::array<bool, 256> m_refusedWill{};
    std::array<bool, 256> m_refusedDo{};
    QByteArray m_replies;
    ComPort m_comPort = ComPort::Unknown;
    ComPort m_binaryOut = ComPort::Unknown;
    ComPort m_binaryIn = ComPort::Unknown;
    QByteArray m_sub;  // the subnegotiation being read, without IAC SB and IAC SE
    uint32_t m_serverBaud = 0;
    bool m_sawCommand = false;
    bool m_dataFirst = false;
};
