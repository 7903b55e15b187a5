#include "fuzzentries.h"

#include "link/telnetcodec.h"

#include <QByteArray>
#include <cstdlib>

namespace {

// What a session made of a stream: the data, the answers it owes and what it learned.
struct Outcome {
    QByteArray data;
    QByteArray replies;
    TelnetSession::ComPort comPort;
    TelnetSession::ComPort binaryOut;
    TelnetSession::ComPort binaryIn;
    uint32_t baud;
    bool operator==(const Outcome&) const = default;
};

Outcome Feed(const uint8_t* bytes, size_t size, size_t split)
{
    TelnetSession session;
    Outcome o;
    session.Feed(bytes, int64_t(split), o.data);
    session.Feed(bytes + split, int64_t(size - split), o.data);
    o.replies = session.TakeReplies();
    o.comPort = session.comPort();
    o.binaryOut = session.binaryToServer();
    o.binaryIn = session.binaryFromServer();
    o.baud = session.serverBaud();
    return o;
}

// Short inputs are split at every offset, long ones where the first byte says.
template <typename Check>
void AtSplits(size_t size, const uint8_t* data, Check check)
{
    constexpr size_t kEveryOffsetUpTo = 64;
    if (size <= kEveryOffsetUpTo) {
        for (size_t split = 0; split <= size; ++split)
            check(split);
    } else {
        check(data[0] % (size + 1));
    }
}

}  // namespace

// Data escaped for the wire comes back byte for byte, wherever the reads split it (a doubled 0xFF
// split in two included); and any stream a server may send gives the same data, answers and
// findings in one read as in two.
int FuzzTelnet(const uint8_t* data, size_t size)
{
    const QByteArray wire = TelnetEscape(data, int64_t(size));
    const QByteArray plain(reinterpret_cast<const char*>(data), int(size));
    const auto* w = reinterpret_cast<const uint8_t*>(wire.constData());
    AtSplits(size_t(wire.size()), w, [&](size_t split) {
        if (Feed(w, size_t(wire.size()), split).data != plain)
            std::abort();
    });
    const Outcome whole = Feed(data, size, size);
    AtSplits(size, data, [&](size_t split) {
        if (!(Feed(data, size, split) == whole))
            std::abort();
    });
    return 0;
}
