#pragma once
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// A TCP relay of the tests' own on 127.0.0.1, between the link and a device server: it counts the
// connections made through it, can hold every chunk a while each way (a network with a round trip
// of its own, as a VPN has), cut a connection in the middle of what the server sends or right after
// what the client sent, or stop passing bytes for a while. Nothing is changed in the bytes it passes.
// A cut resets the client's side (it reads ECONNRESET) and closes the server's side in order.
class TcpRelay {
public:
    // `delayMs`: how long each chunk is held, each way.
    explicit TcpRelay(uint16_t target, int delayMs = 0);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    uint16_t port() const { return m_port; }
    // "tcp://127.0.0.1:P" or "rfc2217://127.0.0.1:P".
    QString address(const char* scheme) const;
    int connections() const { return m_connections; }
    int resets() const { return m_resets; }

    // The connection is cut once the server has sent `bytes` more bytes on it; those bytes
    // themselves reach the client.
    void resetAfterServerBytes(int bytes);
    // The connection is cut once the client's next `bytes` bytes have reached the server.
    void resetAfterClientBytes(int bytes);
    // Nothing passes either way for `ms` from now.
    void stall(int ms);

private:
    void serve();

    uint16_t m_target;
    int m_delayMs;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_resets{0};
    std::mutex m_mutex;
    int m_resetAfterServer = -1;  // under m_mutex
    int m_resetAfterClient = -1;
    int64_t m_stallUntilMs = 0;  // steady clock, ms
    std::thread m_thread;
};
