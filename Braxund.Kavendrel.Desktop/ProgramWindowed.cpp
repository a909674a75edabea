// The two members of Program that know the window. They live in the executable alone, so
// the entry point's library (and its tests) links the core library only.

#include "Braxund.Kavendrel.Desktop/Program.h"

#include "Ferolin.Kavendrel/App.h"

namespace Ferolin::Kavendrel::Desktop {

int Program::RunWindowed(int& argc, char** argv) { return App::Run(argc, argv); }

int Program::Main(int argc, char** argv)
{
#ifndef _WIN32
    // Without TZ, glibc reads /etc/localtime again for every local-time conversion; the ZIP
    // reader converts one per archive entry, which doubles the time to open a package.
    // Naming the same file keeps the zone and reads it once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
    return Main(argc, argv, Platform::SystemHost(), &RunWindowed);
}

} // namespace Ferolin::Kavendrel::Desktop
