#include "Ferolin.Kavendrel/App.h"

#include <QCoreApplication>

#include <cstring>
#include <strings.h>

// Placeholder until the command line arrives: any "--deploy" keeps the headless stub.
int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "--deploy") == 0) {
            QCoreApplication app(argc, argv);
            return 0;
        }
    }
    return Ferolin::Kavendrel::App::Run(argc, argv);
}
