// Renders every page of the main window in the light and the dark variant to PNG files,
// in a real window, so a person can look at them; with --measure it prints the start-up
// figures instead. Run it through scripts/render-pages.sh or scripts/measure-startup.sh.

#include "Ferolin.Kavendrel/App.h"
#include "Ferolin.Kavendrel/Models/PageData.h"
#include "Ferolin.Kavendrel/Styling/Theme.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"
#include "tests/support/ui/FakeDevHttpService.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

using namespace Ferolin::Kavendrel;

namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QGuiApplication application(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder of the PNG files."), QStringLiteral("dir"),
        QStringLiteral("pages"));
    QCommandLineOption measure(QStringLiteral("measure"),
        QStringLiteral("Print the time to the first frame and the resident memory, then quit."));
    parser.addOptions({ out, measure });
    parser.process(application);

    App::Initialize();
    std::shared_ptr<Services::ServiceProvider> services;
    if (!parser.isSet(measure)) {
        // Sample answers, so the pages show what an operator would see.
        auto http = std::make_shared<KavendrelTest::FakeDevHttpService>();
        http->Alive.AutoReply = std::optional<QString>(QStringLiteral("2026-12-21 09:30:00"));
        http->Online.AutoReply
            = std::optional<QStringList>({ QStringLiteral("X012,Ready"), QStringLiteral("X014,Running"),
                QStringLiteral("X021,Initializing") });
        services = std::make_shared<Services::ServiceProvider>(http, nullptr);
    }

    App app(services);
    if (!app.Start())
        return 1;
    QQuickWindow* window = app.Window();

    qint64 firstFrameMs = -1;
    qint64 firstFrameEpochMs = -1;
    QEventLoop firstFrame;
    QObject::connect(window, &QQuickWindow::frameSwapped, &firstFrame, [&] {
        if (firstFrameMs < 0) {
            firstFrameMs = sinceMain.elapsed();
            firstFrameEpochMs = QDateTime::currentMSecsSinceEpoch();
            firstFrame.quit();
        }
    });
    if (firstFrameMs < 0)
        firstFrame.exec();

    if (parser.isSet(measure)) {
        wait(1500);
        std::printf("first-frame-ms-since-main %lld\nfirst-frame-epoch-ms %lld\nresident-mb %.1f\n",
            static_cast<long long>(firstFrameMs), static_cast<long long>(firstFrameEpochMs), residentMegabytes());
        return 0;
    }

    const QString folder = parser.value(out);
    QDir().mkpath(folder);
    Styling::Theme* theme = Styling::Theme::Instance();
    theme->SetAnimationsEnabled(false);
    ViewModels::MainViewModel* main = app.ViewModel();
    const QList<Models::PageInfo*> pages = main->ProductData()->Pages();
    int written = 0;
    for (const bool dark : { false, true }) {
        theme->SetIsDark(dark);
        for (int i = 0; i < pages.size(); ++i) {
            main->NavigateViewToItemInfo(pages.at(i));
            // Two polls' worth, so the Stop page has its list and the status bar its time.
            wait(1200);
            const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(folder)
                                     .arg(i + 1)
                                     .arg(pages.at(i)->ShortTitle().toLower(), dark ? QStringLiteral("dark") : QStringLiteral("light"));
            if (!window->grabWindow().save(file)) {
                std::fprintf(stderr, "Cannot write %s\n", qPrintable(file));
                return 1;
            }
            std::printf("%s\n", qPrintable(file));
            ++written;
            // The Settings page once more with its "Docker Server" group open as well.
            if (QObject* docker = main->ViewElement()->findChild<QObject*>(QStringLiteral("dockerServerExpander"))) {
                QMetaObject::invokeMethod(docker, "clicked");
                wait(300);
                const QString expanded = QStringLiteral("%1/%2-%3-expanded-%4.png")
                                             .arg(folder)
                                             .arg(i + 1)
                                             .arg(pages.at(i)->ShortTitle().toLower(), dark ? QStringLiteral("dark") : QStringLiteral("light"));
                if (!window->grabWindow().save(expanded)) {
                    std::fprintf(stderr, "Cannot write %s\n", qPrintable(expanded));
                    return 1;
                }
                std::printf("%s\n", qPrintable(expanded));
                ++written;
                QMetaObject::invokeMethod(docker, "clicked");
            }
        }
    }
    return written > 0 ? 0 : 1;
}
