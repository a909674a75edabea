// Renders every page of the main window in the light and the dark variant to PNG files,
// in a real window, so a person can look at them; with --measure it prints the start-up
// figures instead. Run it through scripts/render-pages.sh or scripts/measure-startup.sh.

#include "Ferolin.Kavendrel/App.h"
#include "Ferolin.Kavendrel/Models/PageData.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Styling/Theme.h"
#include "Ferolin.Kavendrel/ViewModels/HomePageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"
#include "tests/support/ui/FakeDevHttpService.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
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

// A few stored contents with pictures of their own, as the content update leaves them, so
// the Home page opens on its gallery.
void storeSampleContents()
{
    using Models::SettingData;
    const QList<std::pair<QString, QColor>> samples { { QStringLiteral("Ocean Trip"), QColor(0x2b6cb0) },
        { QStringLiteral("Moon Base"), QColor(0x4a5568) }, { QStringLiteral("Forest Run"), QColor(0x2f855a) },
        { QStringLiteral("Desert Race"), QColor(0xb7791f) }, { QStringLiteral("Deep Cave"), QColor(0x6b46c1) } };
    std::vector<Models::ContentEntry> entries;
    SettingData::FilePath(); // makes the content folder
    for (int i = 0; i < samples.size(); ++i) {
        const auto& [name, colour] = samples.at(i);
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
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        const int id = 101 + i;
        SettingData::SaveBytes(SettingData::ContentImageFileName(id, name, QStringLiteral("icon.png")), bytes);
        entries.push_back({ id, name.toStdString(), std::string("icon.png") });
    }
    SettingData::Instance().ContentList = entries;
    SettingData::Instance().Save();
}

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
    home->NavigateTo1Command()->execute();
    wait(600);
    if (!save(window, QStringLiteral("%1-step1-%2.png").arg(prefix, theme)))
        return false;
    home->NavigateToNextCommand()->execute();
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
    QTemporaryDir sampleHome;
    if (!parser.isSet(measure)) {
        // Sample answers, so the pages show what an operator would see.
        auto http = std::make_shared<KavendrelTest::FakeDevHttpService>();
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
        qputenv("HOME", QFile::encodeName(sampleHome.path()));
        qputenv("USERPROFILE", QFile::encodeName(sampleHome.path()));
        storeSampleContents();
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
            if (auto* home = qobject_cast<ViewModels::HomePageViewModel*>(pages.at(i))) {
                const QString prefix = QStringLiteral("%1/%2-home").arg(folder).arg(i + 1);
                if (!renderHome(window, home, prefix, dark ? QStringLiteral("dark") : QStringLiteral("light")))
                    return 1;
                written += 4;
                continue;
            }
            // Two polls' worth, so the Stop page has its list and the status bar its time.
            wait(1200);
            const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(folder)
                                     .arg(i + 1)
                                     .arg(pages.at(i)->ShortTitle().toLower(), dark ? QStringLiteral("dark") : QStringLiteral("light"));
            if (!save(window, file))
                return 1;
            ++written;
        }
    }
    return written > 0 ? 0 : 1;
}
