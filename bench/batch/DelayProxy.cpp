/*
 * A loopback TCP relay that holds each chunk a client sends for a fixed delay before passing it on
 * to a target port, while answers come back at once. The constructor binds a free loopback port
 * and starts a thread running serve. serve loops over the listener and every pair: it forwards due
 * chunks, reads new ones stamped with their arrival time plus the delay, relays answers and
 * accepts new connections. It stops when the destructor sets m_stop, or when the deadline passes,
 * which also sets m_expired. Each Pair owns both of its sockets, so erasing a pair closes its
 * connection.
 */
#include "bench/batch/DelayProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace batchbench {

namespace {

using Clock = std::chrono::steady_clock;

void nonBlocking(int fd)
{
    // Non-blocking, so drain and flush return on EAGAIN instead of stalling the single serving
    // thread. TCP_NODELAY sends small chunks at once instead of letting them wait to be coalesced.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

// One relayed connection: what the client sent, each chunk with the time it
// may go on, and what the server answered that the client has not taken yet.
struct Pair
{
    int client = -1;
    int server = -1;
    struct Held
    {
        // Arrival time plus the proxy's delay.
        Clock::time_point due;
        std::string bytes;
    };
    std::deque<Held> toServer;
    std::string toClient;
    // Marks the pair for removal once the current pass over all pairs ends.
    bool closed = false;

    ~Pair()
    {
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            ::close(server);
    }
};

// Reads what is there; false when the peer closed or failed.
bool drain(int fd, std::string &into)
{
    char buffer[65536];
    // Reads until the socket has nothing more, so one call takes everything buffered. EAGAIN or
    // EINTR means the socket is still open.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, std::size_t(n));
            continue;
        }
        if (n == 0)
            return false;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

// Writes what the socket takes; false on failure.
bool flush(int fd, std::string &from)
{
    while (!from.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE. A
        // partial send leaves the rest in `from`.
        const ssize_t n = ::send(fd, from.data(), from.size(), MSG_NOSIGNAL);
        if (n > 0) {
            from.erase(0, std::size_t(n));
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

} // namespace

DelayProxy::DelayProxy(int targetPort, std::chrono::microseconds delay, std::chrono::seconds limit)
    : m_targetPort(targetPort)
    , m_delay(delay)
    , m_deadline(Clock::now() + limit)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0)
        throw std::runtime_error("the delay proxy has no socket");
    const int one = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Port 0 lets the kernel choose a free port, which getsockname reads back into m_port.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(m_listener);
        throw std::runtime_error("the delay proxy cannot listen on loopback");
    }
    m_port = ntohs(address.sin_port);
    nonBlocking(m_listener);
    // Started last, once m_port and the listener are ready for serve.
    m_thread = std::thread([this] { serve(); });
}

DelayProxy::~DelayProxy()
{
    // serve wakes at least every 20 ms, so it sees the flag soon. The listener is closed only
    // after the join, so serve never polls a closed descriptor.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
}

void DelayProxy::serve()
{
    std::vector<std::unique_ptr<Pair>> pairs;
    std::vector<pollfd> fds;
    while (!m_stop) {
        const Clock::time_point now = Clock::now();
        if (now >= m_deadline) {
            m_expired = true;
            break;
        }
        // Chunks whose time has come go on.
        Clock::time_point next = now + std::chrono::milliseconds(20);
        for (auto &p : pairs) {
            std::string ready;
            // All chunks already due are sent in a single write. With a 2 ms delay and chunks that
            // arrived at 0 and 1 ms, the pass at 2 ms sends only the first.
            while (!p->toServer.empty() && p->toServer.front().due <= now) {
                ready += p->toServer.front().bytes;
                p->toServer.pop_front();
            }
            if (!ready.empty()) {
                // What the socket does not take now goes first next time.
                if (!flush(p->server, ready))
                    p->closed = true;
                else if (!ready.empty())
                    p->toServer.push_front({now, std::move(ready)});
            }
            if (!p->toServer.empty() && p->toServer.front().due < next)
                next = p->toServer.front().due;
        }
        // Destroying a closed pair closes both of its sockets.
        std::erase_if(pairs, [](const std::unique_ptr<Pair> &p) { return p->closed; });

        fds.clear();
        // Descriptor 0 is the listener, and pair i uses 1+2i for its client and 2+2i for its
        // server; the reading loop below relies on this layout.
        fds.push_back({m_listener, POLLIN, 0});
        for (auto &p : pairs) {
            // POLLOUT is asked for only while a due chunk waits, because a writable socket would
            // otherwise end every poll at once.
            const bool waitingToServer = !p->toServer.empty() && p->toServer.front().due <= now;
            fds.push_back({p->client, short(POLLIN | (p->toClient.empty() ? 0 : POLLOUT)), 0});
            fds.push_back({p->server, short(POLLIN | (waitingToServer ? POLLOUT : 0)), 0});
        }
        // Waits to the microsecond: poll's milliseconds would add up to one
        // more to every chunk's delay.
        const auto wait = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(next - Clock::now()).count());
        // Splits the nanoseconds for ppoll: a wait of 1,500,000 ns gives 0 s and 1,500,000 ns.
        const timespec timeout{time_t(wait / 1000000000), long(wait % 1000000000)};
        // An interrupted poll just loops again, but any other error ends serving.
        if (::ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0 && errno != EINTR)
            break;

        // One timestamp for the whole round, so every chunk read in this round gets the same due
        // time.
        const Clock::time_point arrived = Clock::now();
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            Pair &p = *pairs[i];
            const pollfd &c = fds[1 + 2 * i];
            const pollfd &s = fds[2 + 2 * i];
            // Hang-up and error are drained too, so the read sees the end of the stream and the
            // pair gets closed.
            if (c.revents & (POLLIN | POLLHUP | POLLERR)) {
                std::string bytes;
                const bool open = drain(p.client, bytes);
                if (!bytes.empty())
                    p.toServer.push_back({arrived + m_delay, std::move(bytes)});
                if (!open)
                    p.closed = true;
            }
            if (s.revents & (POLLIN | POLLHUP | POLLERR)) {
                // Answers are queued with no delay.
                if (!drain(p.server, p.toClient))
                    p.closed = true;
            }
            // Pending answers are written on every round, not only when the socket reports that it
            // is writable.
            if (!p.toClient.empty() && !flush(p.client, p.toClient))
                p.closed = true;
        }
        if (fds[0].revents & POLLIN) {
            for (;;) {
                // Accepts until the non-blocking listener has no more connections waiting.
                const int client = ::accept(m_listener, nullptr, nullptr);
                if (client < 0)
                    break;
                auto p = std::make_unique<Pair>();
                p->client = client;
                p->server = ::socket(AF_INET, SOCK_STREAM, 0);
                const sockaddr_in target = loopback(m_targetPort);
                // The connect runs while the socket is still blocking, so the target connection is
                // complete before the pair is used.
                if (p->server < 0
                    || ::connect(p->server, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0)
                    continue; // the client sees its connection closed
                nonBlocking(p->client);
                nonBlocking(p->server);
                pairs.push_back(std::move(p));
            }
        }
    }
    // Ending the loop closes every relayed connection.
    pairs.clear();
}

} // namespace batchbench
