/*
 * Builds main view models and their QML views on fake services, and lets a test set the fakes'
 * answers, trigger single polls and read back the recorded requests. newMain() is the hub: it
 * releases what the fixture made before, resets the recorded requests and the settings, then wires
 * the fakes into a new view model. create() puts a view on top of it. Both are noted in lists of
 * guarded pointers, which releaseAll() empties, views first. The tick methods stand in for the
 * stopped timers, so a poll runs when the test says so.
 */
#include "tests/views/ViewsFixture.h"

#include "Ferolin.Kavendrel/Models/PageData.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/ViewModels/HomePageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/DeployPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/StopPageViewModel.h"
#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"
#include "tests/support/ui/ViewModelFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTimer>

namespace KavendrelTest {

using Ferolin::Kavendrel::ViewModels::HomePageViewModel;
using Ferolin::Kavendrel::ViewModels::MainViewModel;
using Ferolin::Kavendrel::ViewModels::StopPageViewModel;

ViewsFixture::ViewsFixture(QQmlEngine* engine)
    : m_engine(engine)
    , m_pageViews(engine)
{
}

ViewsFixture::~ViewsFixture() { releaseAll(); }

// May run more than once: from newMain(), from the root object's destroyed signal, from the test
// and from the destructor. The lists are emptied each time, and a QPointer whose object is already
// gone reads as null, which delete ignores.
void ViewsFixture::releaseAll()
{
    // In the order the application ends: the window, then the views its main view
    // model owns, each while the engine that built it is still there.
    for (const QPointer<QObject>& view : std::as_const(m_views))
        delete view.data();
    m_views.clear();
    for (const QPointer<QObject>& main : std::as_const(m_mains))
        delete main.data();
    m_mains.clear();
}

QObject* ViewsFixture::newMain(int contents)
{
    // The page views belong to this engine: they must go before it does, which is
    // right after the test file's root.
    if (!m_hooked) {
        // The view that runs a test file is its engine's parent. While it has no root object yet,
        // m_hooked stays false and the next newMain() tries again; once connected, it does not
        // connect a second time.
        if (auto* view = qobject_cast<QQuickView*>(m_engine->parent()); view && view->rootObject()) {
            connect(view->rootObject(), &QObject::destroyed, this, &ViewsFixture::releaseAll);
            m_hooked = true;
        }
    }
    // From here on no earlier main view model of this fixture is alive, so at most one exists at a
    // time.
    releaseAll();
    // A new main view model starts with a back end that has seen no order yet.
    m_http->StopRequests.clear();
    // Only the recorded requests are dropped. Answers set through the answer methods are not
    // touched here and carry over to the new view model.
    m_http->BindRequests.clear();
    m_http->StartRequests.clear();
    // And from a profile without settings: what a page saved (the Settings page saves at
    // every edit) does not decide the next test's start page.
    QFile::remove(Ferolin::Kavendrel::Models::SettingData::FilePath());
    // Removing the file is not enough, since the shared instance still holds the old values in
    // memory. This must come before the content list is set and storePictures() reads it from the
    // same instance.
    Ferolin::Kavendrel::Models::SettingData::Instance() = Ferolin::Kavendrel::Models::SettingData();
    ViewModelFixture::SetContentCount(contents);
    storePictures();
    // The window's own message box: the main window of a test installs its host.
    Ferolin::Kavendrel::ViewModels::PageServices services;
    services.Http = m_http;
    services.MessageBox = Ferolin::Kavendrel::Views::MessageBoxUtil::WindowHost();
    services.Deployer = m_deployer;
    services.FolderPicker = m_folderPicker;
    services.Network = m_network;
    auto* main = new MainViewModel(services, &m_pageViews);
    // The search is recursive, so it reaches timers at any depth below main, but only those that
    // exist by now.
    for (QTimer* timer : main->findChildren<QTimer*>())
        timer->stop();
    // An object without a parent that an invokable method returns would otherwise belong to the
    // QML engine, whose garbage collector could delete it while m_mains still counts on it.
    QQmlEngine::setObjectOwnership(main, QQmlEngine::CppOwnership);
    m_mains.append(main);
    return main;
}

// Loads into a local SettingData, so the result shows what is on disk and the shared instance
// stays as it is. An address that is not set becomes an invalid variant, which QML sees as
// undefined.
QVariantMap ViewsFixture::savedSettings() const
{
    using Ferolin::Kavendrel::Models::SettingData;
    if (!QFile::exists(SettingData::FilePath()))
        return {};
    SettingData saved;
    saved.Load();
    const auto text = [](const std::optional<std::string>& value) {
        return value ? QVariant(QString::fromStdString(*value)) : QVariant();
    };
    return { { QStringLiteral("DevFlag"), saved.DevFlag }, { QStringLiteral("DevServer"), text(saved.DevServer) },
        { QStringLiteral("ZelServer"), text(saved.ZelServer) }, { QStringLiteral("UserServer"), text(saved.UserServer) },
        { QStringLiteral("ScanServer"), text(saved.ScanServer) } };
}

QObject* ViewsFixture::newMainView(QQuickItem* parent, int contents)
{
    // newMain() runs before create() is entered, so the release of the old views cannot touch the
    // new one.
    return create(QStringLiteral("MainView.qml"), newMain(contents), parent);
}

QObject* ViewsFixture::newMainWindow(int contents)
{
    return create(QStringLiteral("MainWindow.qml"), newMain(contents), nullptr);
}

QObject* ViewsFixture::create(const QString& file, QObject* main, QQuickItem* parent)
{
    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Views/") + file));
    // The view model goes in as an initial property, so bindings already find it when they are
    // first evaluated. If creation fails, main stays in m_mains and goes with the next release.
    QObject* view = component.createWithInitialProperties({ { QStringLiteral("viewModel"), QVariant::fromValue(main) } });
    if (!view) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    // This sets only the visual parent, not the owner: the deletion stays with m_views. A window
    // is not an item, so the cast fails and parent plays no part.
    if (auto* item = qobject_cast<QQuickItem*>(view))
        item->setParentItem(parent);
    m_views.append(view);
    return view;
}

int ViewsFixture::historyLength(QObject* main) const
{
    auto* vm = qobject_cast<MainViewModel*>(main);
    // -1 marks an object that is no main view model, apart from an empty history, which gives 0.
    return vm ? static_cast<int>(vm->Navigation().History().size()) : -1;
}

void ViewsFixture::answerOnline(const QStringList& entries)
{
    // The explicit optional always holds a value, so an empty list is still an answer: nobody is
    // online.
    m_http->Online.AutoReply = std::optional<QStringList>(entries);
}

void ViewsFixture::tickStop(QObject* main)
{
    // Pages are picked by position: 0 is Home, 1 is Stop and 4 is Deploy. A change to the page
    // order has to be followed here, in tickHome() and in deployPage().
    if (auto* vm = qobject_cast<MainViewModel*>(main))
        qobject_cast<StopPageViewModel*>(vm->ProductData()->Pages().at(1))->OnOnlineTick();
}

void ViewsFixture::tickHome(QObject* main)
{
    if (auto* vm = qobject_cast<MainViewModel*>(main))
        qobject_cast<HomePageViewModel*>(vm->ProductData()->Pages().at(0))->OnOnlineTick();
}

void ViewsFixture::answerTeam(int teamId, const QStringList& users)
{
    m_http->Team.AutoReply = std::pair<int, std::optional<QStringList>> { teamId, users };
}

void ViewsFixture::answerBind(bool bound) { m_http->Bind.AutoReply = bound; }

void ViewsFixture::answerStart(bool started) { m_http->Start.AutoReply = started; }

QVariantList ViewsFixture::bindRequests() const
{
    QVariantList requests;
    // The inner list is wrapped in a QVariant because append() given a plain QVariantList would
    // splice its elements in: two requests must give two lists of three, not six values.
    for (const auto& [team, user, device] : m_http->BindRequests)
        requests.append(QVariant(QVariantList { team, user, device }));
    return requests;
}

QVariantList ViewsFixture::startRequests() const
{
    QVariantList requests;
    for (const auto& request : m_http->StartRequests) {
        QVariantList devices;
        // A request without a list gives an empty entry, so the result keeps one entry per
        // request; a null order shows as -1.
        for (const auto& order : request.StartExperienceVos.value_or(decltype(request.StartExperienceVos)::value_type()))
            devices.append(order ? order->DeviceId : -1);
        requests.append(QVariant(devices));
    }
    return requests;
}

namespace {

using Ferolin::Kavendrel::Models::ContentEntry;
using Ferolin::Kavendrel::Models::SettingData;

std::vector<ContentEntry> storedContents() { return SettingData::Instance().ContentList.value_or(std::vector<ContentEntry>()); }

// Storing and removing both build the name here, so removePicture() finds the file that
// storePictures() wrote.
QString pictureOf(const ContentEntry& entry)
{
    return SettingData::ContentImageFileName(entry.Item1, QString::fromStdString(entry.Item2.value_or(std::string())),
        QString::fromStdString(entry.Item3.value_or(std::string())));
}

} // namespace

void ViewsFixture::storePictures()
{
    SettingData::FilePath(); // makes the content folder
    int shade = 0;
    for (const ContentEntry& entry : storedContents()) {
        // Wider than high: the tile stretches it to its square.
        QImage picture(64, 32, QImage::Format_RGB32);
        // Steps of 67 degrees keep neighbouring pictures apart in colour: the hues run 0, 67, 134,
        // 201, 268, 335, then 402 wraps to 42.
        picture.fill(QColor::fromHsv((shade++ * 67) % 360, 160, 200));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        SettingData::SaveBytes(pictureOf(entry), bytes);
    }
}

void ViewsFixture::removePicture(int contentId)
{
    // Does not stop at the first match, so entries that share an id all lose their picture.
    for (const ContentEntry& entry : storedContents()) {
        if (entry.Item1 == contentId)
            QFile::remove(SettingData::LocalPath() + QLatin1Char('/') + pictureOf(entry));
    }
}

void ViewsFixture::answerStop(bool stopped) { m_http->Stop.AutoReply = stopped; }

QVariantList ViewsFixture::stopRequests() const
{
    QVariantList requests;
    for (const auto& [id, shut] : m_http->StopRequests)
        requests.append(QVariant(QVariantList { id, shut }));
    return requests;
}

void ViewsFixture::answerDevices(const QVariantList& devices)
{
    QList<Ferolin::Kavendrel::Services::AdbDeviceInfo> listing;
    for (const QVariant& device : devices) {
        const QStringList fields = device.toStringList();
        // value() gives an empty string for a missing field, so a device given as one serial alone
        // has an empty model and MAC.
        listing.append({ fields.value(0), fields.value(1), fields.value(2) });
    }
    m_deployer->SetDevices(listing);
}

namespace {
Ferolin::Kavendrel::ViewModels::DeployPageViewModel* deployPage(QObject* main)
{
    // Null when main is no main view model or the page at 4 is of another type; the callers then
    // do nothing or report false.
    auto* vm = qobject_cast<MainViewModel*>(main);
    return vm ? qobject_cast<Ferolin::Kavendrel::ViewModels::DeployPageViewModel*>(vm->ProductData()->Pages().at(4))
              : nullptr;
}
}

void ViewsFixture::tickDeploy(QObject* main)
{
    if (auto* page = deployPage(main))
        page->OnDevicesTick();
}

bool ViewsFixture::deployListing(QObject* main) const
{
    auto* page = deployPage(main);
    return page && page->IsListing();
}

void ViewsFixture::fillDeployLog(QObject* main, int count)
{
    auto* page = deployPage(main);
    if (!page)
        return;
    QStringList lines;
    lines.reserve(count);
    const int first = page->LogLines()->Count();
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("Line %1").arg(first + i));
    page->AppendLog(lines);
}

QString ViewsFixture::folder(const QString& relative)
{
    // The folder lies in the fixture's temporary directory. mkpath() also accepts a folder that
    // exists and leaves its contents, so a test that needs an empty one picks a new name.
    const QString path = QDir(m_folders.path()).filePath(relative);
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}

void ViewsFixture::setOwnInitJson(const QVariant& text)
{
    const QString path = Ferolin::Kavendrel::Models::SettingData::InitJsonFile();
    if (text.isNull()) {
        QFile::remove(path);
        return;
    }
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toString().toUtf8());
}

void ViewsFixture::notify(const QString& message, const QString& title, int type)
{
    std::optional<Ferolin::Kavendrel::Services::NotificationType> kind;
    if (type >= 0)
        kind = static_cast<Ferolin::Kavendrel::Services::NotificationType>(type);
    // Goes to the newest main view model. Without one, or when it is already deleted, nothing is
    // sent.
    if (!m_mains.isEmpty()) {
        if (auto* main = qobject_cast<MainViewModel*>(m_mains.constLast().data()))
            main->Messages()->ShowMessage(message, title, kind);
    }
}

QStringList& ViewsFixture::OpenedUrls()
{
    // One list for the whole process, because the runner's URL handler adds to it without a
    // fixture at hand. It therefore outlives each test file's fixture.
    static QStringList urls;
    return urls;
}

void ViewsFixture::countFrames(QObject* window)
{
    // Dropping the old connection first keeps one window counted at a time. Passing null just
    // stops the counting and sets it to zero.
    disconnect(m_frameConnection);
    m_frames = 0;
    if (auto* quickWindow = qobject_cast<QQuickWindow*>(window)) {
        // With a threaded render loop frameSwapped comes from the render thread. The queued
        // connection moves the increment to this object's thread, so m_frames needs no lock, but
        // it grows only while the event loop runs.
        m_frameConnection = connect(quickWindow, &QQuickWindow::frameSwapped, this, [this] { ++m_frames; },
            Qt::QueuedConnection);
    }
}

} // namespace KavendrelTest
