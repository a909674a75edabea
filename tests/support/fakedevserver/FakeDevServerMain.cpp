// The fake development server; what it does is described in FakeDevServer.h.

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

std::string g_log;
// The server library calls the logger from its worker threads, so writes to the log could overlap
// without this lock.
std::mutex g_logMutex;

// Each line is appended and the file closed again, so a reader never sees half a line.
void logLine(const std::string& line)
{
    if (g_log.empty())
        return;
    std::lock_guard lock(g_logMutex);
    if (FILE* file = std::fopen(g_log.c_str(), "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    if (const char* folder = std::getenv("KAVENDREL_FAKE_SERVER_LOG"))
        g_log = std::string(folder) + "/" + name + ".log";
    logLine("pid " + std::to_string(getpid()));
    logLine("cwd " + std::filesystem::current_path().string());
    std::string urls;
    for (int i = 1; i < argc; ++i) {
        logLine(std::string("arg ") + argv[i]);
        // The value is not skipped, so it gets an arg line of its own; a last --urls with nothing
        // after it is ignored.
        if (std::string(argv[i]) == "--urls" && i + 1 < argc)
            urls = argv[i + 1];
    }

    if (urls.empty()) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    // "http://HOST:PORT", nothing more.
    const std::string scheme = "http://";
    // rfind from position 0 can match only at the start, so this is a prefix test; text without
    // the prefix is taken as it is.
    const std::string rest = urls.rfind(scheme, 0) == 0 ? urls.substr(scheme.size()) : urls;
    // The last colon divides: HOST:5005 gives the host HOST and the port 5005.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos) {
        logLine("bind failed");
        return 3;
    }
    const std::string host = rest.substr(0, colon);
    const int port = std::atoi(rest.substr(colon + 1).c_str());

    httplib::Server server;
    server.set_logger([](const httplib::Request& req, const httplib::Response&) {
        logLine("request " + req.method + " " + req.path);
    });
    const std::string self = "http://" + host + ":" + std::to_string(port);
    server.Get("/ZEL/deploy", [self](const httplib::Request&, httplib::Response& res) {
        // The cdn member names this server itself, so a client that builds image addresses from it
        // comes back to the /Res/ handler.
        res.set_content("{\"verson\":\"1\",\"cdn\":\"" + self
                + "\",\"contents\":[{\"id\":7,\"name\":\"Ocean Trip\",\"icon\":\"icon.png\"}]}",
            "application/json");
    });
    server.Get("/Res/(.*)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("picture of " + req.matches[1].str(), "image/png");
    });
    if (!server.bind_to_port(host, port)) {
        logLine("bind failed");
        return 3;
    }
    // Written after the port is bound and before requests are served, so a reader waiting for the
    // line can connect.
    logLine("listening");
    server.listen_after_bind();
    return 0;
}
