/*
 * A loopback TCP relay that runs on a thread of its own. Each accepted client gets its own
 * connection to the target port, and the bytes from either side are queued as timed chunks before
 * they are passed on. The test thread arms cuts and stalls through fields under a mutex, which the
 * relay thread reads as it takes each chunk. Connection and reset counts are atomics. Destruction
 * sets the stop flag and joins the thread, which notices the flag within one poll wait of at most
 * 20 ms.
 */
#include "tcprelay.h"

#include "loopback.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <chrono>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A reset instead of an orderly close: the other side reads ECONNRESET.
void Reset(int fd)
{
    // Lingering on with a zero time makes close discard unsent data and send a reset.
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

void SendAll(int fd, const QByteArray& bytes)
{
    int64_t done = 0;
    while (done < bytes.size()) {
        // With MSG_NOSIGNAL, a write to a closed peer is an error rather than SIGPIPE; on any
        // error the rest of the chunk is dropped.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += n;
    }
}

struct Chunk {
    int64_t dueMs;
    QByteArray bytes;
    bool resetAfter;  // the connection is cut once this chunk is delivered
};

struct Pipe {
    int client = -1;
    int server = -1;
    std::deque<Chunk> toServer;
    std::deque<Chunk> toClient;
    bool closing = false;  // one side closed: what is queued still goes, then both close
};

}  // namespace

TcpRelay::TcpRelay(uint16_t target, int delayMs) : m_target(target), m_delayMs(delayMs)
{
    m_listen = ListenOnLoopback(m_port, 16);
    // The thread starts after the listener exists, so m_port is already set.
    m_thread = std::thread([this] { serve(); });
}

TcpRelay::~TcpRelay()
{
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
}

QString TcpRelay::address(const char* scheme) const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(m_port);
}

void TcpRelay::resetAfterServerBytes(int bytes)
{
    const std::lock_guard lock(m_mutex);
    m_resetAfterServer = bytes;
}

void TcpRelay::resetAfterClientBytes(int bytes)
{
    const std::lock_guard lock(m_mutex);
    m_resetAfterClient = bytes;
}

void TcpRelay::stall(int ms)
{
    const std::lock_guard lock(m_mutex);
    m_stallUntilMs = NowMs() + ms;
}

void TcpRelay::serve()
{
    std::vector<Pipe> pipes;
    // A cut resets the client's side; the server's side is closed in order, so that what reached it
    // before is still read there (a request cut after it went out reaches the register).
    const auto closePipe = [this](Pipe& p, bool reset) {
        if (reset) {
            Reset(p.client);
            ::close(p.server);
            ++m_resets;
        } else {
            ::close(p.client);
            ::close(p.server);
        }
        p.client = p.server = -1;
    };
    // Takes what one side sent into the other side's queue, cut where a reset is armed.
    const auto take = [this](Pipe& p, bool fromClient) -> bool {
        char buf[4096];
        const ssize_t n = ::recv(fromClient ? p.client : p.server, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        QByteArray bytes(buf, int(n));
        bool resetAfter = false;
        int64_t due = NowMs() + m_delayMs;
        {
            const std::lock_guard lock(m_mutex);
            int& armed = fromClient ? m_resetAfterClient : m_resetAfterServer;
            // -1 means disarmed. With 10 armed, a 6-byte chunk leaves 4 armed; a following 9-byte
            // chunk is cut to 4 bytes and marked for reset, and its other 5 bytes are dropped.
            if (armed >= 0) {
                if (bytes.size() >= armed) {
                    bytes.truncate(armed);
                    resetAfter = true;
                    armed = -1;
                } else {
                    armed -= int(bytes.size());
                }
            }
            // A stall only delays chunks taken while it lasts; chunks already queued keep their
            // due time.
            due = std::max(due, m_stallUntilMs);
        }
        (fromClient ? p.toServer : p.toClient).push_back({due, bytes, resetAfter});
        return true;
    };
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        int64_t wait = 20;
        for (const Pipe& p : pipes) {
            fds.push_back({p.client, short(p.closing ? 0 : POLLIN), 0});
            fds.push_back({p.server, short(p.closing ? 0 : POLLIN), 0});
            for (const auto* q : {&p.toServer, &p.toClient})
                if (!q->empty())
                    wait = std::min(wait, std::max<int64_t>(0, q->front().dueMs - NowMs()));
        }
        ::poll(fds.data(), nfds_t(fds.size()), int(wait));
        // Pipes accepted below have no entries in fds this round, so only the pipes counted here
        // are examined.
        const size_t polled = pipes.size();
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in a = LoopbackAddress(m_target);
            int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // When the target refuses, the accepted client is closed at once, so the client sees
            // the connection end.
            if (client >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
                ++m_connections;
                pipes.push_back({client, server, {}, {}, false});
            } else {
                ::close(client);
                ::close(server);
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            Pipe& p = pipes[i];
            const short clientEvents = fds[1 + 2 * i].revents;
            const short serverEvents = fds[2 + 2 * i].revents;
            // A read of zero bytes, or an error, marks the pipe as closing; what is already queued
            // still goes out.
            if ((clientEvents & (POLLIN | POLLHUP | POLLERR)) && !take(p, true))
                p.closing = true;
            if ((serverEvents & (POLLIN | POLLHUP | POLLERR)) && !take(p, false))
                p.closing = true;
            for (bool toServer : {true, false}) {
                auto& queue = toServer ? p.toServer : p.toClient;
                // The check on p.client stops delivery once a reset has closed the pipe; later
                // queued chunks are dropped.
                while (p.client >= 0 && !queue.empty() && queue.front().dueMs <= NowMs()) {
                    const Chunk chunk = queue.front();
                    queue.pop_front();
                    SendAll(toServer ? p.server : p.client, chunk.bytes);
                    if (chunk.resetAfter)
                        closePipe(p, true);
                }
            }
            if (p.client >= 0 && p.closing && p.toServer.empty() && p.toClient.empty())
                closePipe(p, false);
        }
        // Closed pipes are removed only after the loop, so the indices into fds stay aligned while
        // it runs.
        std::erase_if(pipes, [](const Pipe& p) { return p.client < 0; });
    }
    // On stop, open pipes are closed in order, and anything still queued is dropped.
    for (Pipe& p : pipes)
        closePipe(p, false);
}
