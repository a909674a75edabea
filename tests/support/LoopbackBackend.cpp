/*
 * Runs a small httplib server on its own thread and answers from a table of scripted routes. A
 * request is recorded first, then its route is copied out of the table and decides the answer: a
 * delay, a cut connection, a file, a broken body, a trickled body or a plain one. Tests change the
 * table and read the records from their own thread, so both sit behind one mutex. On destruction
 * the waiting handlers are woken before the server is stopped and its thread joined.
 */
#include "tests/support/LoopbackBackend.h"

#include <httplib.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>

namespace KavendrelTest {

// The mutex guards routes, requests and stopping. The port needs no lock, as it is set before the
// server thread starts.
struct LoopbackBackend::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Route> routes;
    std::vector<Request> requests;
    // Waits in handlers end when the back end goes away, so it never hangs on them.
    std::condition_variable wake;
    bool stopping = false;

    // False when the back end is stopping.
    bool pause(std::chrono::milliseconds duration)
    {
        // wait_for returns the predicate's value: false after the full time, which makes pause
        // true, and true when stopping cut the wait short.
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, duration, [this] { return stopping; });
    }
    void holdUntilStopped()
    {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping; });
    }

    // httplib hands a handler no socket; find the connection by its two ports and cut it,
    // so the client sees the connection close without a byte of answer.
    void cutConnection(int remotePort) const
    {
        // Starts after the three standard streams. Numbers that are no IPv4 socket, or have no
        // peer such as the listening one, are skipped.
        for (int fd = 3; fd < 4096; ++fd) {
            sockaddr_in local{}, peer{};
            socklen_t len = sizeof local;
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET)
                continue;
            len = sizeof peer;
            if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
                continue;
            // A client in this same process holds the other end with the two ports swapped, so
            // only the server's end matches.
            if (ntohs(local.sin_port) == port && ntohs(peer.sin_port) == remotePort) {
                ::shutdown(fd, SHUT_RDWR);
                return;
            }
        }
    }

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        Route route;
        bool found = false;
        {
            // The lock ends with this block, before any delay. The route is copied, so SetRoute or
            // Clear may change the table while this answer is still under way.
            std::lock_guard lock(mutex);
            Request recorded{req.method, req.target, req.path, {}, req.body};
            for (const auto& [k, v] : req.headers)
                recorded.Headers.emplace(k, v);
            requests.push_back(std::move(recorded));
            const auto it = routes.find({req.method, req.path});
            if (it != routes.end()) {
                route = it->second;
                found = true;
            }
        }
        if (!found) {
            res.status = 404;
            return;
        }
        if (route.DelayBeforeHeadersMs > 0 && !pause(std::chrono::milliseconds(route.DelayBeforeHeadersMs)))
            return;
        // The order of these checks ranks the options: a route with BodyFile, for example, ignores
        // the stall, cut and trickle settings.
        if (route.CloseWithoutAnswer) {
            cutConnection(req.remote_port);
            res.status = 500;
            return;
        }
        res.status = route.Status;
        if (!route.BodyFile.empty()) {
            serveFile(route, res);
            return;
        }
        if (route.StallAfterBytes >= 0 || route.CutAfterBytes >= 0) {
            serveBroken(route, res);
            return;
        }
        if (route.TrickleChunks <= 0) {
            res.set_content(route.Body, route.ContentType.c_str());
            return;
        }
        const auto body = std::make_shared<std::string>(route.Body);
        // Rounded up, so the pieces never exceed the number asked for: 10 bytes in 3 chunks go out
        // as 4, 4 and 2. At least 1, so that a piece is never empty for want of bytes to divide.
        const std::size_t piece = std::max<std::size_t>(1, (body->size() + route.TrickleChunks - 1) / route.TrickleChunks);
        const int delay = route.TrickleDelayMs;
        // The provider runs after this handler has returned, so it shares ownership of the body
        // instead of pointing into the local route.
        res.set_content_provider(body->size(), route.ContentType.c_str(),
            [body, piece, delay](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                const std::size_t n = std::min(piece, body->size() - offset);
                return sink.write(body->data() + offset, n);
            });
    }

    void serveBroken(const Route& route, httplib::Response& res)
    {
        const auto body = std::make_shared<std::string>(route.Body);
        // A stall wins when both are set. The limit is then capped at the body's length.
        const long long stopAt = route.StallAfterBytes >= 0 ? route.StallAfterBytes : route.CutAfterBytes;
        const std::size_t head = std::min<std::size_t>(body->size(), static_cast<std::size_t>(stopAt));
        const bool stall = route.StallAfterBytes >= 0;
        res.set_content_provider(body->size(), route.ContentType.c_str(),
            [this, body, head, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // With a body of 100 bytes and a stall after 30, the first call sends 30; the next
                // comes with offset 30 and waits.
                if (offset < head)
                    return sink.write(body->data() + offset, head - offset);
                if (stall)
                    holdUntilStopped();
                return false; // closes the connection
            });
    }

    void serveFile(const Route& route, httplib::Response& res)
    {
        std::FILE* file = std::fopen(route.BodyFile.c_str(), "rb");
        if (!file) {
            res.status = 500;
            return;
        }
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        // The provider's copies share the file, which is closed when the last of them goes.
        const auto shared = std::shared_ptr<std::FILE>(file, [](std::FILE* f) { std::fclose(f); });
        res.set_content_provider(static_cast<std::size_t>(size), route.ContentType.c_str(),
            [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                char buffer[256 * 1024];
                // Each call seeks to the offset it is given and sends at most one buffer: 600000
                // bytes go out as 262144, 262144 and 75712. A read that yields nothing ends the
                // answer.
                std::fseek(shared.get(), static_cast<long>(offset), SEEK_SET);
                const std::size_t n = std::fread(buffer, 1, std::min(length, sizeof buffer), shared.get());
                return n > 0 && sink.write(buffer, n);
            });
    }
};

LoopbackBackend::LoopbackBackend()
    : d(std::make_unique<Impl>())
{
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); };
    // The pattern matches every path, so the lookup and the 404 are left to handle.
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    d->server.Put(".*", handler);
    d->server.Delete(".*", handler);
    // Binding here, before the thread starts, makes the port known as soon as the constructor
    // returns.
    d->port = d->server.bind_to_any_port("127.0.0.1");
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // stop() does nothing until the accept loop runs, so a server stopped early would hang.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackBackend::~LoopbackBackend()
{
    {
        // Set under the lock, so a handler that has just tested the flag cannot fall asleep after
        // the notification and miss it.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    // This comes before stop and join, because the server thread waits for its handlers and one
    // held in a stall would block it.
    d->wake.notify_all();
    d->server.stop();
    if (d->thread.joinable())
        d->thread.join();
}

int LoopbackBackend::Port() const { return d->port; }

QString LoopbackBackend::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(d->port); }

void LoopbackBackend::SetRoute(const std::string& method, const std::string& path, Route route)
{
    std::lock_guard lock(d->mutex);
    d->routes[{method, path}] = std::move(route);
}

void LoopbackBackend::Clear()
{
    std::lock_guard lock(d->mutex);
    d->routes.clear();
    d->requests.clear();
}

std::vector<LoopbackBackend::Request> LoopbackBackend::Requests() const
{
    std::lock_guard lock(d->mutex);
    // Returns a copy, which the caller can read without the lock while more requests arrive.
    return d->requests;
}

int LoopbackBackend::Count(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(d->mutex);
    int n = 0;
    for (const auto& r : d->requests)
        n += r.Method == method && r.Path == path;
    return n;
}

} // namespace KavendrelTest
