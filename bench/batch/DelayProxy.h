#pragma once
// A small TCP relay on loopback that holds every chunk a client sends for a
// fixed time before passing it on to a server on loopback, and passes the
// server's answers back at once: each round trip of a client that waits for
// its answers costs the delay once more, as a database server across a
// building or a city would make it cost. It serves until it is destroyed or
// its time limit has passed, whichever comes first, so that a benchmark left
// behind cannot keep it open; after the limit every relayed connection is
// closed.

#include <atomic>
#include <chrono>
#include <thread>

namespace batchbench {

class DelayProxy
{
public:
    // Listens on 127.0.0.1 (a free port) and relays to 127.0.0.1:targetPort.
    // Throws std::runtime_error when it cannot listen.
    DelayProxy(int targetPort, std::chrono::microseconds delay, std::chrono::seconds limit);
    ~DelayProxy();

    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;

    int port() const noexcept { return m_port; }
    // Whether the time limit ended the relaying.
    bool expired() const noexcept { return m_expired.load(); }

private:
    void serve();

    int m_targetPort;
    std::chrono::microseconds m_delay;
    std::chrono::steady_clock::time_point m_deadline;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_expired{false};
    std::thread m_thread;
};

} // namespace batchbench
