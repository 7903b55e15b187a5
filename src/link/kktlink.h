#pragma once
#include "link/deadline.h"
#include "link/kktframe.h"
#include "link/registrationdata.h"
#include "link/serialport.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// 0 success, 1 port not opened, 2 no answer, 3 checksum error, otherwise the register's status byte.
using KktResult = uint8_t;

enum KktResultCode : KktResult { KKT_OK = 0, KKT_PORT_FAILED = 1, KKT_NO_ANSWER = 2, KKT_BAD_CHECKSUM = 3 };

enum KktMode : uint8_t { KKT_WRITE = 0, KKT_READ = 1 };

// The link arguments every command takes first.
struct KktLinkArgs {
    QString port;
    int32_t speed = 19200;
    int32_t timeOut = 3500;  // ms, total read time-out of one attempt
    int32_t numKkt = 0;
    int32_t openDelay = 0;   // ms before the port is opened
};

// Fifteen values of the status answer, in answer order; nobody interprets them.
struct KktStatusInfo {
    std::array<uint64_t, 15> values{};
};

// One goods item as texts, in request order.
struct KktGoodsItem {
    QString name;      // text 46
    QString barcode;   // number 6
    QString marking;   // "м" or empty
    QString price;     // kopecks
    QString section;   // low byte travels
    QString quantity;  // thousandths
};

// One agent record, in request order.
struct KktAgentRecord {
    uint8_t number = 0;
    uint8_t sign = 0;  // one bit: 1, 2, 4, ... 64
    QString phoneSupplier;     // "Телефон поставщика"
    QString phoneAgent;        // "Телефон плат. агента"
    QString phoneAcceptor;     // "Телефон опер. по приему платежей"
    QString nameSupplier;      // "Наименование поставщика"
    QString addressOperator;   // "Адрес оператора перевода"
    uint64_t innOperator = 0;  // "ИНН оператора перевода"
    QString nameOperator;      // "Наименование опер. перевода"
    QString operation;         // "Операция плат. агента"
    QString phoneOperator;     // "Телефон опер. перевода"
    uint64_t innSupplier = 0;  // "ИНН поставщика"
};

// What one command ended with, for whoever tells the user what it means.
struct KktCommandReport {
    char command = 0;         // the command letter ("u", "p", ...)
    KktLinkArgs link;         // the port, speed and number it used
    KktResult result = KKT_OK;
    bool linkFailed = false;  // 1, 2 or 3 came from the line, not from the register's status byte
    PortOpenFailure openFailure = PortOpenFailure::None;  // result 1: why the port did not open
    QString openError;                                    // result 1: the system's text for it
    // Result 2 from a network connection that broke and could not be made again within the time-out
    // (or was not, see below): how it broke, and what the new connection met.
    bool connectionBroken = false;
    QString brokenError;
    // The connection broke after a request that must not be sent twice (registration) had gone out:
    // the register may have carried it out.
    bool requestMayHaveArrived = false;
    // Breaks and reconnections the command went through, in words, whatever its result.
    QStringList linkEvents;
};
using KktCommandObserver = std::function<void(const KktCommandReport&)>;

// Receives every frame the link writes and reads.
class KktFrameLog {
public:
    virtual ~KktFrameLog() = default;
    virtual void DumpKktFrame(const uint8_t* frame, uint32_t count, bool isAnswer) = 0;
    // A network connection broke or was made again, in words, between the frames it concerns.
    virtual void LinkEvent(const QString& text) { (void)text; }
};

// The register link: one shared frame, one port, commands that run one at a time on the caller's
// thread and block it. Every command opens the port, repeats its request while the register answers
// a busy status (20, 21, 22; ten attempts in all), closes the port and returns a KktResult.
// A text that has to be a number and is not throws ConversionError before anything is sent.
//
// Within a run (BeginRun .. EndRun, see KktLinkRun) a network port stays connected from the run's
// first command to its end: a connection costs round trips and a device server a moment to let go of
// its line. The exchange of each command is the same (purge, pause, write, read by the time-outs).
// After a command that got no answer or a damaged one the connection is made anew, so that a late
// answer never joins the next one. When the connection breaks, the link connects again within the
// command's time-out and sends the request again where that is harmless (every command but the
// registration); a serial port opens and closes around each command whatever the run.
class KktLink {
public:
    KktLink();
    explicit KktLink(std::function<std::unique_ptr<SerialPort>()> portFactory);
    ~KktLink();

    void setFrameLog(KktFrameLog* log) { m_log = log; }
    KktFrameLog* frameLog() const { return m_log; }
    const KktFrame& frame() const { return m_frame; }
    // Told after every command that returned a result (not after a conversion failure).
    void setCommandObserver(KktCommandObserver observer) { m_observer = std::move(observer); }
    const KktCommandObserver& commandObserver() const { return m_observer; }

    KktResult KktStatus(const KktLinkArgs& link, KktStatusInfo& info);
    KktResult KktParam(const KktLinkArgs& link, uint8_t mode, uint8_t table, uint8_t row, uint8_t field, QString& value);
    KktResult KktGoods(const KktLinkArgs& link, uint8_t mode, uint16_t& code, KktGoodsItem& item);
    KktResult KktAgent(const KktLinkArgs& link, uint8_t mode, KktAgentRecord& agent);
    KktResult KktClearBase(const KktLinkArgs& link, uint8_t& status);
    KktResult KktRegData(const KktLinkArgs& link, RegistrationData& data);
    KktResult KktRegister(const KktLinkArgs& link, uint8_t reregistration, const ReasonFlags& reasons,
                          const RegistrationData& data);

    // Opens the port, drops what arrives until `quietMs` pass without a byte (or `capMs` in all) and
    // closes it: a line still carrying the rest of an answer read at the wrong speed. No command.
    // A connection a run holds is drained as it is, and may serve the run's next command then.
    void DrainKktPort(const KktLinkArgs& link, int quietMs, int capMs);

    // The last command's connection broke after a request that is never sent twice had gone out.
    bool lastRequestMayHaveArrived() const { return m_requestMayHaveArrived; }
    // How the last command's network connection broke for good, in words; empty when it did not.
    QString lastBreak() const { return m_brokenError; }

    // Runs nest; the connection is closed when the outermost one ends.
    void BeginRun() { ++m_runDepth; }
    void EndRun();

    static bool IsRepeatStatus(uint8_t status) { return status >= 20 && status <= 22; }
    // A request that may go to the register twice when its answer was lost with the connection:
    // everything but the registration, which the register would carry out twice.
    static bool MaySendTwice(char command) { return command != 'x'; }
    static constexpr int kAttempts = 10;
    static constexpr int kIntervalTimeoutMs = 1500;
    // How long a device server that says its line is in use (or closes at once) is given to let go
    // of it, and the pause between tries (see RunCommand).
    static constexpr int kServerReleaseMs = 500;
    static constexpr int kServerRetryPauseMs = 5;

private:
    struct Request {
        char code;
        uint32_t length;
        uint8_t byte7;
    };

    bool OpenKktPort(const KktLinkArgs& link);
    void CloseKktPort();
    // After a command: a run keeps a network connection that is still sound; `answered` says the
    // command's last exchange ended with a whole answer.
    void ReleasePort(const KktLinkArgs& link, bool answered);
    bool Holds(const KktLinkArgs& link) const;
    void PurgeKktPort();
    // False when the request never left: the connection was found broken before it went.
    bool ExchangeFrame(uint32_t answerLength);
    // Connects again after a break, with short growing pauses, until `by`; the events are logged.
    bool Reconnect(const KktLinkArgs& link, LinkClock::time_point by);
    void LinkEvent(const QString& text);
    KktResult CheckAnswer() const;
    void BuildHeader(const Request& request, int32_t numKkt);

    // Runs the attempts: build() fills bytes 8..L-4, decode(status) takes the answer fields.
    KktResult RunCommand(const KktLinkArgs& link, const Request& request, uint32_t answerLength,
                         const std::function<void()>& build, const std::function<void(uint8_t)>& decode);
    KktResult RunAttempts(const KktLinkArgs& link, const Request& request, uint32_t answerLength,
                          const std::function<void()>& build, const std::function<void(uint8_t)>& decode,
                          bool& linkFailed);

    std::function<std::unique_ptr<SerialPort>()> m_portFactory;
    std::unique_ptr<SerialPort> m_port;
    int m_runDepth = 0;
    QString m_heldPort;  // the port a run keeps connected; empty when none
    int32_t m_heldSpeed = 0;
    bool m_heldDirty = false;  // its last command got no whole answer: connect anew, or drain it
    // The command under way: how its connection broke, and what happened to it.
    QString m_brokenError;
    bool m_requestMayHaveArrived = false;
    QStringList m_linkEvents;
    KktFrame m_frame;
    KktFrameLog* m_log = nullptr;
    KktCommandObserver m_observer;
};

// Holds the link's run for its lifetime: the owners of a run (a table run, a whole-register run, one
// register of several, a kkt-cli command, a window's action) keep one for the run's commands.
class KktLinkRun {
public:
    explicit KktLinkRun(KktLink& link) : m_link(link) { m_link.BeginRun(); }
    ~KktLinkRun() { m_link.EndRun(); }
    KktLinkRun(const KktLinkRun&) = delete;
    KktLinkRun& operator=(const KktLinkRun&) = delete;

private:
    KktLink& m_link;
};

// Lays out a RegistrationData from `offset` on, as the register request (13) and answer (9) carry it.
void PutRegistrationFields(KktFrame& frame, int offset, const RegistrationData& data);
void GetRegistrationFields(const KktFrame& frame, int offset, RegistrationData& data);
