#pragma once

#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/Platform/IFolderWatcher.h"
#include "Ferolin.Kavendrel/Services/IDevHttpService.h"
#include "Ferolin.Kavendrel/Services/IDeviceDeployer.h"
#include "Ferolin.Kavendrel/Services/IMessageService.h"
#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/Utils/Command.h"
#include "Ferolin.Kavendrel/Utils/IClock.h"
#include "Ferolin.Kavendrel/Utils/WorkerLog.h"
#include "Ferolin.Kavendrel/ViewModels/AdbDevice.h"
#include "Ferolin.Kavendrel/ViewModels/AdbDeviceList.h"
#include "Ferolin.Kavendrel/ViewModels/LogLineList.h"
#include "Ferolin.Kavendrel/Views/IFolderPicker.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Ferolin::Kavendrel::ViewModels {

class InitFolderWatch;

// The Deploy page: the headset start-up settings, written as "init.json" with the folder
// skeleton into an installation folder that is then watched; the attached headsets,
// polled every second while the page is shown; registration, deployment and the package
// listing of the selected headset; and a time-stamped log of all of it. Bridge calls run
// on workers; their results and every log line come back to the window's thread.
class DeployPageViewModel : public Models::PageInfo {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by the main view model")
    Q_PROPERTY(QString Wifi READ Wifi WRITE SetWifi NOTIFY WifiChanged)
    Q_PROPERTY(QString WifiPass READ WifiPass WRITE SetWifiPass NOTIFY WifiPassChanged)
    Q_PROPERTY(QString Url READ Url WRITE SetUrl NOTIFY UrlChanged)
    Q_PROPERTY(bool Debug READ Debug WRITE SetDebug NOTIFY DebugChanged)
    Q_PROPERTY(bool QuitFlag READ QuitFlag WRITE SetQuitFlag NOTIFY QuitFlagChanged)
    Q_PROPERTY(QString InitFolder READ InitFolder WRITE SetInitFolder NOTIFY InitFolderChanged)
    Q_PROPERTY(Ferolin::Kavendrel::ViewModels::AdbDeviceList* Devices READ Devices CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::ViewModels::AdbDevice* SelectedDevice READ SelectedDevice WRITE SetSelectedDevice
            NOTIFY SelectedDeviceChanged)
    Q_PROPERTY(Ferolin::Kavendrel::ViewModels::LogLineList* LogLines READ LogLines CONSTANT)
    Q_PROPERTY(int DeviceId READ DeviceId WRITE SetDeviceId NOTIFY DeviceIdChanged)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* BuyCommand READ BuyCommand CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* SaveCommand READ SaveCommand CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* SelectFolderCommand READ SelectFolderCommand CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* RegisterCommand READ RegisterCommand CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* DeployCommand READ DeployCommand CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* TestCommand READ TestCommand CONSTANT)

public:
    // http: registers headsets. deployer: lists, deploys and tests them, off the window's
    // thread. messages: the results of registrations and deployments. folderPicker: asks
    // where to save and what to deploy; none chooses nothing. clock: the log's time
    // stamps; none is the system's. watchers: makes the installation folder's watcher.
    DeployPageViewModel(std::shared_ptr<Services::IDevHttpService> http,
        std::shared_ptr<Services::IDeviceDeployer> deployer, std::shared_ptr<Services::IMessageService> messages,
        std::shared_ptr<Views::IFolderPicker> folderPicker, std::shared_ptr<Utils::IClock> clock,
        Platform::FolderWatcherFactory watchers = &Platform::CreateSystemFolderWatcher, QObject* parent = nullptr);
    ~DeployPageViewModel() override;

    QString Wifi() const { return m_wifi; }
    void SetWifi(const QString& value);
    QString WifiPass() const { return m_wifiPass; }
    void SetWifiPass(const QString& value);
    // The server address written for the headsets.
    QString Url() const { return m_url; }
    void SetUrl(const QString& value);
    bool Debug() const { return m_debug; }
    void SetDebug(bool value);
    bool QuitFlag() const { return m_quitFlag; }
    void SetQuitFlag(bool value);
    // The installation folder; a change watches the new folder.
    QString InitFolder() const { return m_initFolder; }
    void SetInitFolder(const QString& value);
    AdbDeviceList* Devices() const { return m_devices; }
    // The headset the commands act on; cleared when it is unplugged. Only a row of
    // Devices (or none) is taken.
    AdbDevice* SelectedDevice() const { return m_selected; }
    void SetSelectedDevice(AdbDevice* value);
    LogLineList* LogLines() const { return m_logLines; }
    // The id of the last headset registered.
    int DeviceId() const { return m_deviceId; }
    void SetDeviceId(int value);
    // A deployment runs; the Deploy command waits for it to end.
    bool IsDeploying() const { return m_isDeploying; }
    // A headset listing of the poll runs; the next tick waits for it to end.
    bool IsListing() const { return m_isListing; }

    Utils::Command* BuyCommand();
    Utils::Command* SaveCommand();
    Utils::Command* SelectFolderCommand();
    Utils::Command* RegisterCommand();
    Utils::Command* DeployCommand();
    Utils::Command* TestCommand();

    // What the folder box sends when its editing ends: an existing folder (absolute), or
    // nothing to go back to the program's data folder, becomes InitFolder; anything else
    // is refused with a log line and InitFolder stays.
    Q_INVOKABLE void CommitInitFolder(const QString& text);

    // Loads the start-up settings from the program's own "init.json"; without one only
    // the server address is refreshed. Runs each time the page is shown.
    void InitConfig();
    // Appends "[date time]:message" to the log.
    void AppendLog(const QString& message);
    void AppendLog(const QStringList& messages);
    // Watches InitFolder from now on.
    void SetupFolderWatcher();
    // Starts the headset poll.
    void CheckDevices();
    // One tick of the headset poll: while the page is shown and no listing is running,
    // the headsets are listed on a worker and merged into Devices here.
    void OnDevicesTick();
    // Re-evaluates Register, Deploy and Test.
    void UpdateCommandsCanExecute();
    // The installation folder's watch, for tests.
    InitFolderWatch* FolderWatch() const { return m_watch; }

signals:
    void WifiChanged();
    void WifiPassChanged();
    void UrlChanged();
    void DebugChanged();
    void QuitFlagChanged();
    void InitFolderChanged();
    void SelectedDeviceChanged();
    void DeviceIdChanged();

private:
    QCoro::Task<> saveAsync();
    void writeInstallationFolder(const QString& folder, const QByteArray& initJson);
    QCoro::Task<> selectFolderAsync();
    QCoro::Task<> registerAsync();
    QCoro::Task<> deployAsync();
    QCoro::Task<> testAsync();
    QCoro::Task<> listDevicesAsync();
    void mergeDevices(const QList<Services::AdbDeviceInfo>& listing);
    void notify(const QString& message, Services::NotificationType type);
    bool canDeploy() const;

    const std::shared_ptr<Services::IDevHttpService> m_http;
    const std::shared_ptr<Services::IDeviceDeployer> m_deployer;
    const std::shared_ptr<Services::IMessageService> m_messages;
    const std::shared_ptr<Views::IFolderPicker> m_folderPicker;
    const std::shared_ptr<Utils::IClock> m_clock;
    // Where workers write their lines; closed when the page goes.
    const std::shared_ptr<Utils::WorkerLog> m_workerLog;

    QString m_wifi = QStringLiteral("Parlo-Wifi");
    QString m_wifiPass;
    QString m_url;
    bool m_debug = true;
    bool m_quitFlag = false;
    QString m_initFolder;
    AdbDeviceList* m_devices = nullptr;
    QPointer<AdbDevice> m_selected;
    LogLineList* m_logLines = nullptr;
    int m_deviceId = 0;
    bool m_isDeploying = false;
    bool m_isListing = false;
    InitFolderWatch* m_watch = nullptr;

    Utils::Command* m_buyCommand = nullptr;
    Utils::Command* m_saveCommand = nullptr;
    Utils::Command* m_selectFolderCommand = nullptr;
    Utils::Command* m_registerCommand = nullptr;
    Utils::Command* m_deployCommand = nullptr;
    Utils::Command* m_testCommand = nullptr;
    // A child, so a test can find it by its name ("DevicesPoll") and stop it.
    QTimer m_devicesPoll { this };
};

} // namespace Ferolin::Kavendrel::ViewModels
