/*
 * Supplies the sink that forwards each progress line to the console, holding no state.
 */
#include "Ferolin.Kavendrel/Services/ProgressSink.h"

#include "Ferolin.Kavendrel/Utils/Console.h"

namespace Ferolin::Kavendrel::Services {

ProgressSink ConsoleProgress()
{
    return [](const QString& line) { Utils::Console::WriteLine(line); };
}

} // namespace Ferolin::Kavendrel::Services
