// The Home page's gallery of 500 stored content pictures (256 x 256 PNG) on the software
// renderer, in interleaved rounds of two ways of loading them:
//   ours      the page as it is: each picture read through SettingData::LoadBytes and
//             decoded on the provider's worker threads;
//   baseline  the same reading and decoding done on the window's thread, as it would be
//             where the view model lives.
// A round shows the page and pages down through the gallery, one screen as soon as every
// picture on screen is shown, until each of the 500 tiles has shown its picture. It
// reports the time from showing the page to the last picture, and the longest time the
// window's thread went without turning its event loop (a 2 ms heartbeat).
//   bench_gallery [--rounds N] [--pictures N]

#include "Ferolin.Kavendrel/App.h"
#include "Ferolin.Kavendrel/Controls/ContentImageProvider.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Styling/Theme.h"
#include "Ferolin.Kavendrel/ViewModels/HomePageViewModel.h"
#include "Ferolin.Kavendrel/Views/PageViewFactory.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QQuickItem>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace Ferolin::Kavendrel;
using Controls::ContentImageProvider;
using Models::SettingData;

namespace {

// The baseline: the same file read and decode, posted to the window's thread.
class UiThreadResponse : public QQuickImageResponse {
public:
    UiThreadResponse(const QString& fileName, const QSize& size)
    {
        QPointer<UiThreadResponse> self(this);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, fileName, size] {
            QString error;
            QImage image = ContentImageProvider::Decode(fileName, size, &error);
            if (!self)
                return;
            self->m_image = image;
            self->m_error = error;
            emit self->finished();
        }, Qt::QueuedConnection);
    }
    QQuickTextureFactory* textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

private:
    QImage m_image;
    QString m_error;
};

class UiThreadProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& size) override
    {
        return new UiThreadResponse(ContentImageProvider::FileNameOf(id), size);
    }
};

// Pictures that cost what photographs cost to decode: a gradient under noise.
void storePictures(int count)
{
    SettingData::FilePath();
    std::vector<Models::ContentEntry> entries;
    QRandomGenerator random(12345);
    for (int i = 0; i < count; ++i) {
        QImage picture(256, 256, QImage::Format_RGB32);
        const QColor base = QColor::fromHsv((i * 37) % 360, 150, 190);
        for (int y = 0; y < 256; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < 256; ++x) {
                const int noise = int(random.bounded(48)) - 24;
                line[x] = qRgb(std::clamp(base.red() + x / 4 + noise, 0, 255), std::clamp(base.green() + y / 4 + noise, 0, 255),
                    std::clamp(base.blue() + noise, 0, 255));
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        const QString name = QStringLiteral("Content %1").arg(i + 1);
        SettingData::SaveBytes(SettingData::ContentImageFileName(i + 1, name, QStringLiteral("icon.png")), bytes);
        entries.push_back({ i + 1, name.toStdString(), std::string("icon.png") });
    }
    SettingData::Instance().ContentList = entries;
}

struct Result {
    double AllShownMs = 0;
    double LongestStallMs = 0;
    // Of that longest stall, the time the window's thread itself ran: the rest it waited
    // for a processor, which a loaded machine takes from any program.
    double LongestStallBusyMs = 0;
};

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

Result runRound(bool ours, int pictures)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    if (!ours)
        engine.addImageProvider(QString::fromLatin1(ContentImageProvider::ProviderId), new UiThreadProvider());
    Views::PageViewFactory factory(&engine); // ours unless the baseline's is there already
    // The gallery needs no back end.
    ViewModels::HomePageViewModel page(nullptr, nullptr);

    QQuickWindow window;
    window.resize(1200, 800);
    window.show();
    QQuickItem* view = factory.CreateView(QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Pages/HomePage.qml")), &page, &window);
    if (!view) {
        std::fprintf(stderr, "cannot build the Home page\n");
        std::exit(1);
    }
    view->setParentItem(window.contentItem());
    view->setSize(window.size());
    auto* gallery = view->findChild<QQuickItem*>(QStringLiteral("imagesList"));

    QElapsedTimer clock;
    QSet<int> shown;
    qint64 last = 0;
    double lastCpu = threadCpuMs();
    double longest = 0;
    double longestBusy = 0;
    QEventLoop done;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(2);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        const double stall = (now - last) / 1e6 - 2.0;
        if (stall > longest) {
            longest = stall;
            longestBusy = cpu - lastCpu;
        }
        last = now;
        lastCpu = cpu;
        // Which tiles on screen show their picture; once all of them do, the next screen.
        const double top = gallery->property("contentY").toDouble();
        const double height = gallery->height();
        bool screenDone = true;
        for (QQuickItem* tile : gallery->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (!tile->objectName().startsWith(QLatin1String("galleryTile")) || !tile->isVisible())
                continue;
            const bool onScreen = tile->y() + tile->height() > top && tile->y() < top + height;
            auto* picture = tile->findChild<QQuickItem*>(QStringLiteral("galleryPicture"));
            const bool ready = picture && picture->property("status").toInt() == 1; // Image.Ready
            if (ready)
                shown.insert(tile->property("index").toInt());
            else if (onScreen)
                screenDone = false;
        }
        if (shown.size() >= pictures) {
            done.quit();
            return;
        }
        if (screenDone) {
            const double end = std::max(0.0, gallery->property("contentHeight").toDouble() - height);
            gallery->setProperty("contentY", std::min(end, top + height));
        }
    });

    clock.start();
    lastCpu = threadCpuMs();
    page.SetIsShown(true); // the page is shown: the gallery is read
    heartbeat.start();
    QTimer::singleShot(300'000, &done, &QEventLoop::quit);
    done.exec();
    Result result { clock.nsecsElapsed() / 1e6, longest, longestBusy };
    if (shown.size() < pictures)
        std::fprintf(stderr, "only %lld of %d pictures shown\n", static_cast<long long>(shown.size()), pictures);
    delete view;
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds of each way."), QStringLiteral("n"),
        QStringLiteral("5"));
    QCommandLineOption picturesOption(QStringLiteral("pictures"), QStringLiteral("Stored pictures."), QStringLiteral("n"),
        QStringLiteral("500"));
    parser.addOptions({ roundsOption, picturesOption });
    parser.process(application);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int pictures = std::max(1, parser.value(picturesOption).toInt());

    // The pictures go to a profile of the benchmark's own.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("USERPROFILE", QFile::encodeName(home.path()));
    App::Initialize();
    Styling::Theme::Instance()->SetAnimationsEnabled(false);
    storePictures(pictures);

    // One round of each first, so both find the files in the system's cache.
    runRound(true, pictures);
    runRound(false, pictures);
    std::vector<double> oursTime, baseTime, oursStall, baseStall, oursBusy, ratios;
    for (int r = 0; r < rounds; ++r) {
        const Result ours = runRound(true, pictures);
        const Result base = runRound(false, pictures);
        std::printf("round %d: ours %.0f ms (longest stall %.1f ms, %.1f ms of it busy), baseline %.0f ms (longest "
                    "stall %.1f ms, %.1f ms busy)\n",
            r + 1, ours.AllShownMs, ours.LongestStallMs, ours.LongestStallBusyMs, base.AllShownMs, base.LongestStallMs,
            base.LongestStallBusyMs);
        std::fflush(stdout);
        oursTime.push_back(ours.AllShownMs);
        baseTime.push_back(base.AllShownMs);
        oursStall.push_back(ours.LongestStallMs);
        oursBusy.push_back(ours.LongestStallBusyMs);
        baseStall.push_back(base.LongestStallMs);
        ratios.push_back(ours.AllShownMs / base.AllShownMs);
    }
    const auto worst = std::max_element(oursStall.begin(), oursStall.end()) - oursStall.begin();
    std::printf("median: every picture shown after %.0f ms against %.0f ms (%.2f times by the rounds' ratios); "
                "longest stall %.1f ms (worst %.1f, the thread busy for %.1f ms of it) against %.1f ms (worst %.1f)\n",
        median(oursTime), median(baseTime), median(ratios), median(oursStall), oursStall[worst], oursBusy[worst],
        median(baseStall), *std::max_element(baseStall.begin(), baseStall.end()));
    return 0;
}
