// Renders every page of the main window in the light and the dark variant to PNG files,
// in a real window, so a person can look at them; with --measure it prints the start-up
// figures instead. Run it through scripts/render-pages.sh or scripts/measure-startup.sh.

#include "Ferolin.Kavendrel/App.h"
#include "Ferolin.Kavendrel/Models/PageData.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Styling/Theme.h"
#include "Ferolin.Kavendrel/ViewModels/DeployPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"
#include "tests/support/ui/FakeDevHttpService.h"
#include "tests/support/ui/FakeDeviceDeployer.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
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

// The back end registers every headset as number 7.
class RegisteringHttp : public KavendrelTest::FakeDevHttpService {
public:
    QCoro::Task<int> RegisterDeviceAsync(QString, QString, bool) override { co_return 7; }
};

// The Deploy page as an operator leaves it after a while: its settings open, two
// headsets, one registered, tested and deployed, and its installation folder watched.
void prepareDeployPage(ViewModels::DeployPageViewModel* page, QQuickItem* view, const QString& folder)
{
    if (QObject* config = view ? view->findChild<QObject*>(QStringLiteral("deviceConfig")) : nullptr)
        config->setProperty("expanded", true);
    // Saved into the program's data folder once, and into the installation folder.
    for (const QString& file : { Models::SettingData::InitJsonFile(), folder + QStringLiteral("/init.json") }) {
        QDir().mkpath(QFileInfo(file).path());
        QFile init(file);
        if (init.open(QIODevice::WriteOnly))
            init.write(R"({"Wifi":"Parlo-Wifi","WifiPass":"","Debug":true,"ZELHttpUrl":"http://127.0.0.1:8000"})");
    }
    page->SetInitFolder(folder);
    wait(1500);
    page->SetSelectedDevice(page->Devices()->At(0));
    page->RegisterCommand()->execute();
    page->TestCommand()->execute();
    page->DeployCommand()->execute();
    wait(300);
    // The deployment's marker, which the operator's next change removes.
    QDir().mkpath(folder + QStringLiteral("/deploy"));
    QFile marker(folder + QStringLiteral("/deploy/2c-26-17-aa-00-01.txt"));
    if (marker.open(QIODevice::WriteOnly))
        marker.write("21/12/2026 09:31:00");
    marker.close();
    wait(300);
    QFile video(folder + QStringLiteral("/intro.mp4"));
    if (video.open(QIODevice::WriteOnly))
        video.write("x");
    video.close();
    wait(300);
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
        auto http = std::make_shared<RegisteringHttp>();
        http->Alive.AutoReply = std::optional<QString>(QStringLiteral("2026-12-21 09:30:00"));
        http->Online.AutoReply
            = std::optional<QStringList>({ QStringLiteral("X012,Ready"), QStringLiteral("X014,Running"),
                QStringLiteral("X021,Initializing") });
        auto deployer = std::make_shared<KavendrelTest::FakeDeviceDeployer>();
        deployer->SetDevices({ { QStringLiteral("2G0YC1ZF8B0123"), QStringLiteral("Quest 3"), QStringLiteral("2c:26:17:aa:00:01") },
            { QStringLiteral("PA8V10MGF2250456"), QStringLiteral("Pico 4 Ultra"), QStringLiteral("2c:26:17:aa:00:02") } });
        deployer->SetPackages({ QStringLiteral("com.ferolin.player:2.1.0"), QStringLiteral("com.zantor.Ferolin.DaemonPico:1.4.2") });
        services = std::make_shared<Services::ServiceProvider>(http, deployer);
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
    QTemporaryDir installation;
    Models::PageInfo* deployPage = nullptr;
    for (const bool dark : { false, true }) {
        theme->SetIsDark(dark);
        for (int i = 0; i < pages.size(); ++i) {
            main->NavigateViewToItemInfo(pages.at(i));
            // Two polls' worth, so the Stop page has its list and the status bar its time.
            wait(1200);
            if (auto* deploy = qobject_cast<ViewModels::DeployPageViewModel*>(pages.at(i)); deploy && !deployPage) {
                prepareDeployPage(deploy, main->ViewElement(), installation.filePath(QStringLiteral("inst")));
                deployPage = deploy;
            }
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
            // The Deploy page scrolls when its settings are open: its end, with the log, too.
            QObject* scroller = pages.at(i) == deployPage && main->ViewElement()
                ? main->ViewElement()->findChild<QObject*>(QStringLiteral("deployScroller"))
                : nullptr;
            if (scroller) {
                const qreal end = scroller->property("contentHeight").toReal() - scroller->property("height").toReal();
                scroller->setProperty("contentY", std::max<qreal>(0, end));
                wait(200);
                const QString endFile = QString(file).replace(QStringLiteral(".png"), QStringLiteral("-end.png"));
                if (!window->grabWindow().save(endFile)) {
                    std::fprintf(stderr, "Cannot write %s\n", qPrintable(endFile));
                    return 1;
                }
                std::printf("%s\n", qPrintable(endFile));
                scroller->setProperty("contentY", 0);
            }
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
