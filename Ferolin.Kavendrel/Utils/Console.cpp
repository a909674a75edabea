#include "Ferolin.Kavendrel/Utils/Console.h"

#include <QByteArray>

#include <cstdio>
#include <mutex>

namespace Ferolin::Kavendrel::Utils {
namespace {
std::mutex g_mutex;
Console::Sink g_sink;
}

void Console::WriteLine(const QString& line)
{
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        g_sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    // A pipe makes standard output fully buffered: a script would see nothing until the
    // run ends, and a killed run would lose every line still in the buffer.
    std::fflush(stdout);
}

void Console::Flush()
{
    std::lock_guard lock(g_mutex);
    std::fflush(stdout);
}

void Console::SetSink(Sink sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

} // namespace Ferolin::Kavendrel::Utils
