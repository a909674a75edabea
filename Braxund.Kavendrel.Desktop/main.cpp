#include "Ferolin.Kavendrel/App.h"

#include <QCoreApplication>
#include <QString>

// Placeholder until the command line arrives: any "--deploy" keeps the headless stub.
int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]).compare(QLatin1String("--deploy"), Qt::CaseInsensitive) == 0) {
            QCoreApplication app(argc, argv);
            return 0;
        }
    }
    return Ferolin::Kavendrel::App::Run(argc, argv);
}
