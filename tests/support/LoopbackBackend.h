#pragma once

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KavendrelTest {

// A scripted HTTP back end on 127.0.0.1, on a port the system chooses, served from its own
// thread. Every request is recorded as it arrived.
class LoopbackBackend {
public:
    struct Route {
        int Status = 200;
        std::string Body;
        std::string ContentType = "application/json; charset=utf-8";
        int DelayBeforeHeadersMs = 0; // the handler waits before it answers at all
        int TrickleChunks = 0;        // the body goes out in this many pieces...
        int TrickleDelayMs = 0;       // ...with this pause before each
        bool CloseWithoutAnswer = false;
        // The body's first bytes go out with a length header for the whole body; then the
        // answer waits until the back end is destroyed (a stall), or the connection is
        // closed (a body cut short). -1: the whole body goes out.
        long long StallAfterBytes = -1;
        long long CutAfterBytes = -1;
        // The body is this file, streamed from disk (for bodies too large to hold twice).
        std::string BodyFile = std::string();
    };

    struct Request {
        std::string Method;
        std::string Target; // the raw request target, as sent
        std::string Path;
        std::multimap<std::string, std::string> Headers;
        std::string Body;
    };

    LoopbackBackend();
    ~LoopbackBackend();
    LoopbackBackend(const LoopbackBackend&) = delete;
    LoopbackBackend& operator=(const LoopbackBackend&) = delete;

    int Port() const;
    // "http://127.0.0.1:<port>"
    QString BaseUrl() const;

    // Answers method and path (the decoded path, no query). Unscripted paths answer 404.
    void SetRoute(const std::string& method, const std::string& path, Route route);
    void Clear();

    std::vector<Request> Requests() const;
    int Count(const std::string& method, const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace KavendrelTest
