// Renders every page of the main window in the light and the dark variant to PNG files,
// in a real window, so a person can look at them; with --measure it prints the start-up
// figures instead. Run it through scripts/render-pages.sh or scripts/measure-startup.sh.

#include "Ferolin.Kavendrel/App.h"
#include "Ferolin.Kavendrel/Models/PageData.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Styling/Theme.h"
#include "Ferolin.Kavendrel/ViewModels/DeployPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/HomePageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"
#include "tests/support/ui/FakeDevHttpService.h"
#include "tests/support/ui/FakeDeviceDeployer.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Ferolin::Kavendrel;

namespace {

// Runs an event loop instead of sleeping, so timers, queued calls and repaints go on while the
// caller waits. Page changes need this before they can show up in a picture.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Linux gives the figure in kB: "VmRSS:   204800 kB" loses its first six characters and the
// padding, and the first word, 204800, becomes 200.0. The result is -1 where the file or the line
// does not exist.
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

// A few stored contents with pictures of their own, as the content update leaves them, so
// the Home page opens on its gallery.
void storeSampleContents()
{
    using Models::SettingData;
    const QList<std::pair<QString, QColor>> samples { { QStringLiteral("Ocean Trip"), QColor(0x2b6cb0) },
        { QStringLiteral("Moon Base"), QColor(0x4a5568) }, { QStringLiteral("Forest Run"), QColor(0x2f855a) },
        { QStringLiteral("Desert Race"), QColor(0xb7791f) }, { QStringLiteral("Deep Cave"), QColor(0x6b46c1) } };
    // Collected beside the picture files and handed to the settings in one go at the end.
    std::vector<Models::ContentEntry> entries;
    SettingData::FilePath(); // makes the content folder
    for (int i = 0; i < samples.size(); ++i) {
        const auto& [name, colour] = samples.at(i);
        // The second picture is 256 x 160, so the gallery also shows how it lays out one that is
        // not square.
        QImage picture(256, i == 1 ? 160 : 256, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, picture.width(), picture.height());
        gradient.setColorAt(0, colour.lighter(150));
        gradient.setColorAt(1, colour.darker(130));
        painter.fillRect(picture.rect(), gradient);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(28);
        painter.setFont(font);
        painter.drawText(picture.rect(), Qt::AlignCenter | Qt::TextWordWrap, name);
        // Drawing has to be finished before the image is encoded below.
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        const int id = 101 + i;
        // The file name comes from the same id, name and icon name as the entry below. Change them
        // together, or the entry no longer matches its picture.
        SettingData::SaveBytes(SettingData::ContentImageFileName(id, name, QStringLiteral("icon.png")), bytes);
        entries.push_back({ id, name.toStdString(), std::string("icon.png") });
    }
    // Save writes the shared settings object, so the list has to be in it first.
    SettingData::Instance().ContentList = entries;
    SettingData::Instance().Save();
}

// Grabs the window as it is now, so callers wait first for their changes to settle. The file's
// ending picks the format. On false the callers give up and the program ends with 1.
bool save(QQuickWindow* window, const QString& file)
{
    if (!window->grabWindow().save(file)) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// The Home page at each of its steps: the gallery, three users named, their headsets
// picked from the online list, the experience started.
bool renderHome(QQuickWindow* window, ViewModels::HomePageViewModel* home, const QString& prefix, const QString& theme)
{
    // The dark pass finds the page where the light pass left it, at the last step, so it goes back
    // to the first step explicitly.
    home->NavigateTo1Command()->execute();
    wait(600);
    if (!save(window, QStringLiteral("%1-step1-%2.png").arg(prefix, theme)))
        return false;
    home->NavigateToNextCommand()->execute();
    // The rows used below are 0 to 2, so the page must hold at least three users at this point.
    // Row 0 keeps the name it has.
    const QList<Models::UserEntry*> rows = home->Users();
    rows.at(1)->SetName(QStringLiteral("Ann"));
    rows.at(1)->SetLanguage(QStringLiteral("en-US"));
    rows.at(2)->SetName(QStringLiteral("Bo"));
    rows.at(2)->SetMobility(QStringLiteral("Wheelchair"));
    wait(300);
    if (!save(window, QStringLiteral("%1-step2-%2.png").arg(prefix, theme)))
        return false;
    home->NavigateToNextCommand()->execute();
    // Two polls' worth, so the pickers have the online list.
    wait(2200);
    rows.at(0)->SetDeviceKey(QStringLiteral("X012"));
    rows.at(0)->SetBindFlag(true);
    // X014 is Running in main's sample answers, so this picture shows a picked headset that is not
    // ready. The row moves to X013, which is Ready, before the start.
    rows.at(1)->SetDeviceKey(QStringLiteral("X014"));
    wait(300);
    if (!save(window, QStringLiteral("%1-step3-%2.png").arg(prefix, theme)))
        return false;
    // Only ready headsets start.
    rows.at(1)->SetDeviceKey(QStringLiteral("X013"));
    rows.at(2)->SetDeviceKey(QStringLiteral("X012"));
    home->NavigateToNextCommand()->execute();
    wait(300);
    return save(window, QStringLiteral("%1-step4-%2.png").arg(prefix, theme));
}

// The back end registers every headset as number 7.
class RegisteringHttp : public KavendrelTest::FakeDevHttpService {
public:
    // Finishes at once without a request and ignores its arguments, so registering on the Deploy
    // page needs no server.
    QCoro::Task<int> RegisterDeviceAsync(QString, QString, bool) override { co_return 7; }
};

// The Deploy page as an operator leaves it after a while: its settings open, two
// headsets, one registered, tested and deployed, and its installation folder watched.
void prepareDeployPage(ViewModels::DeployPageViewModel* page, QQuickItem* view, const QString& folder)
{
    // The group is opened through its property. Without a view, or without an item of that name,
    // this step is skipped and the rest still runs.
    if (QObject* config = view ? view->findChild<QObject*>(QStringLiteral("deviceConfig")) : nullptr)
        config->setProperty("expanded", true);
    // Saved into the program's data folder once, and into the installation folder.
    for (const QString& file : { Models::SettingData::InitJsonFile(), folder + QStringLiteral("/init.json") }) {
        // The installation folder does not exist yet: making it here, with its settings inside,
        // lets the page find both when the folder is set below.
        QDir().mkpath(QFileInfo(file).path());
        QFile init(file);
        if (init.open(QIODevice::WriteOnly))
            init.write(R"({"Wifi":"Parlo-Wifi","WifiPass":"","Debug":true,"ZELHttpUrl":"http://127.0.0.1:8000"})");
    }
    page->SetInitFolder(folder);
    // Keeps the event loop turning before the device list is read: At(0) below counts on a first
    // headset being there.
    wait(1500);
    // Selected before the three commands, which are meant for this headset.
    page->SetSelectedDevice(page->Devices()->At(0));
    page->RegisterCommand()->execute();
    page->TestCommand()->execute();
    page->DeployCommand()->execute();
    wait(300);
    // The deployment's marker, which the operator's next change removes.
    QDir().mkpath(folder + QStringLiteral("/deploy"));
    // Named after the first sample headset's address, with dashes for colons: 2c:26:17:aa:00:01
    // becomes 2c-26-17-aa-00-01. Change it together with the device list in main.
    QFile marker(folder + QStringLiteral("/deploy/2c-26-17-aa-00-01.txt"));
    if (marker.open(QIODevice::WriteOnly))
        marker.write("21/12/2026 09:31:00");
    // Closing writes the buffered text out, so the file is complete before the wait in which the
    // page can notice it.
    marker.close();
    wait(300);
    // Written only after the marker has had its own wait, so the page meets two separate changes
    // in the order an operator would cause them.
    QFile video(folder + QStringLiteral("/intro.mp4"));
    if (video.open(QIODevice::WriteOnly))
        video.write("x");
    video.close();
    wait(300);
}

} // namespace

int main(int argc, char* argv[])
{
    // Started before the application object, so Qt's own set-up is part of the first-frame time.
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
    // Stays null with --measure, so the start-up figures are taken without the fakes and the
    // sample contents.
    std::shared_ptr<Services::ServiceProvider> services;
    // Declared outside the block because the folder is deleted with this object, and the pages
    // read their pictures from it until main ends.
    QTemporaryDir sampleHome;
    if (!parser.isSet(measure)) {
        // Sample answers, so the pages show what an operator would see.
        auto http = std::make_shared<RegisteringHttp>();
        http->Alive.AutoReply = std::optional<QString>(QStringLiteral("2026-12-21 09:30:00"));
        http->Online.AutoReply
            = std::optional<QStringList>({ QStringLiteral("X012,Ready"), QStringLiteral("X013,Ready"),
                QStringLiteral("X014,Running"), QStringLiteral("X021,Initializing") });
        http->Team.AutoReply = std::pair<int, std::optional<QStringList>> { 42,
            QStringList { QStringLiteral("11:Test"), QStringLiteral("12:Ann"), QStringLiteral("13:Bo") } };
        http->Start.AutoReply = true;
        // The sample contents go to a profile of the renderer's own, never the one it
        // was started in.
        if (!sampleHome.isValid())
            return 1;
        // Has to come before storeSampleContents, which writes its pictures and settings into the
        // profile.
        qputenv("HOME", QFile::encodeName(sampleHome.path()));
        qputenv("USERPROFILE", QFile::encodeName(sampleHome.path()));
        storeSampleContents();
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

    // -1 means that no frame has been shown yet. The second value is wall-clock time, which
    // another process can compare with its own clock, as it could not with the time since main.
    qint64 firstFrameMs = -1;
    qint64 firstFrameEpochMs = -1;
    QEventLoop firstFrame;
    // The signal comes with every frame, so only the first is recorded. It may be sent from the
    // render thread; naming the loop as the receiver makes the lambda run in the loop's own
    // thread, where it can set these variables and quit.
    QObject::connect(window, &QQuickWindow::frameSwapped, &firstFrame, [&] {
        if (firstFrameMs < 0) {
            firstFrameMs = sinceMain.elapsed();
            firstFrameEpochMs = QDateTime::currentMSecsSinceEpoch();
            firstFrame.quit();
        }
    });
    // If the first frame is already recorded, its quit has been used up and the loop would have
    // nothing to end it.
    if (firstFrameMs < 0)
        firstFrame.exec();

    if (parser.isSet(measure)) {
        // Lets the program settle after its first frame, so the memory figure covers more than the
        // bare start. The two frame times are already fixed.
        wait(1500);
        std::printf("first-frame-ms-since-main %lld\nfirst-frame-epoch-ms %lld\nresident-mb %.1f\n",
            static_cast<long long>(firstFrameMs), static_cast<long long>(firstFrameEpochMs), residentMegabytes());
        return 0;
    }

    const QString folder = parser.value(out);
    QDir().mkpath(folder);
    Styling::Theme* theme = Styling::Theme::Instance();
    // With animations on, a grab could catch a page or a colour halfway through a change.
    theme->SetAnimationsEnabled(false);
    ViewModels::MainViewModel* main = app.ViewModel();
    const QList<Models::PageInfo*> pages = main->ProductData()->Pages();
    int written = 0;
    // Holds the watched installation folder, apart from the output folder, and is deleted when
    // main ends.
    QTemporaryDir installation;
    // Set once the Deploy page has been prepared. It stops the dark pass from preparing it again
    // and marks the page that gets a second, scrolled picture.
    Models::PageInfo* deployPage = nullptr;
    for (const bool dark : { false, true }) {
        theme->SetIsDark(dark);
        for (int i = 0; i < pages.size(); ++i) {
            // Must come first: ViewElement, used below, is the view of the current page.
            main->NavigateViewToItemInfo(pages.at(i));
            if (auto* home = qobject_cast<ViewModels::HomePageViewModel*>(pages.at(i))) {
                // With the default folder and Home as the first page, the prefix is pages/1-home,
                // and renderHome makes pages/1-home-step1-light.png of it.
                const QString prefix = QStringLiteral("%1/%2-home").arg(folder).arg(i + 1);
                if (!renderHome(window, home, prefix, dark ? QStringLiteral("dark") : QStringLiteral("light")))
                    return 1;
                // One picture for each of renderHome's four steps.
                written += 4;
                continue;
            }
            // Two polls' worth, so the Stop page has its list and the status bar its time.
            wait(1200);
            // Done in the light pass only. The dark pass shows the same page model with the
            // deployment and the file changes already behind it.
            if (auto* deploy = qobject_cast<ViewModels::DeployPageViewModel*>(pages.at(i)); deploy && !deployPage) {
                prepareDeployPage(deploy, main->ViewElement(), installation.filePath(QStringLiteral("inst")));
                deployPage = deploy;
            }
            // Numbered from 1 in page order, so the files sort like the pages. The title and the
            // variant are filled in by one call, so a percent sign in a title cannot be taken for
            // a placeholder.
            const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(folder)
                                     .arg(i + 1)
                                     .arg(pages.at(i)->ShortTitle().toLower(), dark ? QStringLiteral("dark") : QStringLiteral("light"));
            if (!save(window, file))
                return 1;
            ++written;
            // The Deploy page scrolls when its settings are open: its end, with the log, too.
            QObject* scroller = pages.at(i) == deployPage && main->ViewElement()
                ? main->ViewElement()->findChild<QObject*>(QStringLiteral("deployScroller"))
                : nullptr;
            if (scroller) {
                // The furthest scroll position: a content 1400 high in a view of 800 gives 600. A
                // page that fits gives a negative number, which the next line raises to 0.
                const qreal end = scroller->property("contentHeight").toReal() - scroller->property("height").toReal();
                scroller->setProperty("contentY", std::max<qreal>(0, end));
                wait(200);
                // The same name with -end before the ending, so the scrolled picture sits next to
                // the first.
                const QString endFile = QString(file).replace(QStringLiteral(".png"), QStringLiteral("-end.png"));
                if (!save(window, endFile))
                    return 1;
                // Back to the top, so a later picture of this view does not start at its end.
                scroller->setProperty("contentY", 0);
            }
            // The Settings page once more with its "Docker Server" group open as well.
            if (QObject* docker = main->ViewElement()->findChild<QObject*>(QStringLiteral("dockerServerExpander"))) {
                // Sends the item's clicked signal as a user's click would, so the page's own
                // handler opens the group.
                QMetaObject::invokeMethod(docker, "clicked");
                wait(300);
                const QString expanded = QStringLiteral("%1/%2-%3-expanded-%4.png")
                                             .arg(folder)
                                             .arg(i + 1)
                                             .arg(pages.at(i)->ShortTitle().toLower(), dark ? QStringLiteral("dark") : QStringLiteral("light"));
                if (!save(window, expanded))
                    return 1;
                ++written;
                // A second click undoes the first, so the next pass starts with the group closed
                // and its click opens it again.
                QMetaObject::invokeMethod(docker, "clicked");
            }
        }
    }
    // Failed grabs have returned before this, so 1 here means that there was no page to render.
    return written > 0 ? 0 : 1;
}
