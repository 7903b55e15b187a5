/*
 * Bounds the system's blocking name lookup by a time-out. The lookup runs on a detached thread and
 * hands its result back through state held by a shared_ptr, so the thread can still finish safely
 * after this call has given up.
 */
#include "link/tcpsocket.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

TcpResolution ResolveTcpHostWithin(const QString& host, uint16_t port, int timeoutMs)
{
    // Shared with the lookup's thread, which may outlive this call.
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        TcpResolution result;
    };
    // The detached thread holds its own copy of this pointer, so Lookup stays alive after a
    // time-out; a stack object would be destroyed while the thread still writes into it.
    const auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, port] {
        TcpResolution result = ResolveTcpHost(host, port);
        const std::lock_guard lock(lookup->mutex);
        lookup->result = std::move(result);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    // The predicate covers a lookup that finished before the wait began and any spurious wake-up;
    // the result is copied while the lock is held.
    if (lookup->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lookup->finished; }))
        return lookup->result;
    // On time-out the thread keeps running, and its result is dropped when it releases the last
    // reference.
    TcpResolution late;
    late.failure = SocketFailure::TimedOut;
    late.error = QStringLiteral("имя «%1» не разрешилось за %2 мс").arg(host).arg(timeoutMs);
    return late;
}
