#pragma once

#include "Ferolin.Kavendrel/Views/PageViewFactory.h"
#include "tests/support/FakeNetworkHost.h"
#include "tests/support/ui/FakeDevHttpService.h"
#include "tests/support/ui/FakeDeviceDeployer.h"
#include "tests/support/ui/FakeFolderPicker.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QQmlEngine;
class QQuickItem;

namespace Ferolin::Kavendrel::ViewModels {
class MainViewModel;
}

namespace KavendrelTest {

// What a view test drives from QML ("Fixture" of the module KavendrelTest): main view
// models built against the fake back end with page views from the test's own engine,
// and the fake's answers. Each view model lives until the next one is made or the test
// file releases them all; the file's root going is the last chance.
class ViewsFixture : public QObject {
    Q_OBJECT

public:
    explicit ViewsFixture(QQmlEngine* engine);
    ~ViewsFixture() override;

    // A main view model as the application builds it, its timers stopped: the test
    // ticks the polls itself. contents entries in the stored content list.
    Q_INVOKABLE QObject* newMain(int contents);
    // A main view (in parent) or a main window on a new main view model. Both go, the
    // view first, when the next one is made or the test file ends.
    Q_INVOKABLE QObject* newMainView(QQuickItem* parent, int contents);
    Q_INVOKABLE QObject* newMainWindow(int contents);
    Q_INVOKABLE int historyLength(QObject* main) const;

    // Every later online query answers with this list.
    Q_INVOKABLE void answerOnline(const QStringList& entries);
    // One tick of the Stop page's online poll.
    Q_INVOKABLE void tickStop(QObject* main);
    // Every later stop request answers with this.
    Q_INVOKABLE void answerStop(bool stopped);
    // The stop requests so far, each [device id, shut down].
    Q_INVOKABLE QVariantList stopRequests() const;

    // One tick of the Home page's online poll.
    Q_INVOKABLE void tickHome(QObject* main);
    // Every later team creation answers with this team id and these "id:name" texts;
    // every later bind and start with this.
    Q_INVOKABLE void answerTeam(int teamId, const QStringList& users);
    Q_INVOKABLE void answerBind(bool bound);
    Q_INVOKABLE void answerStart(bool started);
    // The bind requests so far, each [team id, user id, device id]; the start orders so
    // far, each the device ids it starts.
    Q_INVOKABLE QVariantList bindRequests() const;
    Q_INVOKABLE QVariantList startRequests() const;
    // Takes the stored picture of a content away.
    Q_INVOKABLE void removePicture(int contentId);
    // Every later headset listing gives these headsets, each [serial, model, MAC].
    Q_INVOKABLE void answerDevices(const QVariantList& devices);
    // One tick of the Deploy page's headset poll.
    Q_INVOKABLE void tickDeploy(QObject* main);
    // Whether the Deploy page's listing still runs.
    Q_INVOKABLE bool deployListing(QObject* main) const;
    // Appends count numbered lines to the Deploy page's log.
    Q_INVOKABLE void fillDeployLog(QObject* main, int count);
    // A folder of this test file, made empty; relative names a folder inside it.
    Q_INVOKABLE QString folder(const QString& relative);
    // Writes (or with null text removes) the program's own "init.json".
    Q_INVOKABLE void setOwnInitJson(const QVariant& text);
    // The switch and the four addresses as "setting.json" holds them now, read afresh;
    // empty when there is no such file.
    Q_INVOKABLE QVariantMap savedSettings() const;

    // Sends a notification through the main view model; a type below 0 is none.
    Q_INVOKABLE void notify(const QString& message, const QString& title, int type);

    // The addresses the views asked the system to open, oldest first. Nothing is opened:
    // the runner stands in for the browser for the whole run.
    Q_INVOKABLE QStringList openedUrls() const { return OpenedUrls(); }
    static QStringList& OpenedUrls();

    // Counts the frames a window draws, to see whether something keeps redrawing.
    Q_INVOKABLE void countFrames(QObject* window);
    Q_INVOKABLE int frames() const { return m_frames; }

    // Deletes every view and main view model made so far. A test file calls it last
    // (cleanupTestCase), while its engine still evaluates bindings normally.
    Q_INVOKABLE void releaseAll();

private:
    // A picture for every stored content, as the content update leaves them.
    static void storePictures();

    QQmlEngine* m_engine;
    Ferolin::Kavendrel::Views::PageViewFactory m_pageViews;
    std::shared_ptr<FakeDevHttpService> m_http = std::make_shared<FakeDevHttpService>();
    std::shared_ptr<FakeDeviceDeployer> m_deployer = std::make_shared<FakeDeviceDeployer>();
    // Every question is cancelled: no view test writes into a folder it did not make.
    std::shared_ptr<FakeFolderPicker> m_folderPicker = std::make_shared<FakeFolderPicker>();
    QTemporaryDir m_folders;
    // One Ethernet address and free ports: the automatic address never asks the system.
    std::shared_ptr<FakeNetworkHost> m_network = [] {
        auto host = std::make_shared<FakeNetworkHost>();
        host->interfaces = { FakeNetworkHost::Nic("eth0", Ferolin::Kavendrel::Platform::NetworkInterfaceEntry::Kind::Ethernet,
            { "192.168.0.7" }) };
        return host;
    }();
    QObject* create(const QString& file, QObject* main, QQuickItem* parent);

    QList<QPointer<QObject>> m_views;
    QList<QPointer<QObject>> m_mains;
    bool m_hooked = false;
    int m_frames = 0;
    QMetaObject::Connection m_frameConnection;
};

} // namespace KavendrelTest
