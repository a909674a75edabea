#pragma once

#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/Platform/NetworkHost.h"
#include "Ferolin.Kavendrel/Platform/ProcessRunner.h"
#include "Ferolin.Kavendrel/Services/DevServerInstaller.h"
#include "Ferolin.Kavendrel/Services/IDevHttpService.h"
#include "Ferolin.Kavendrel/Services/IMessageService.h"
#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/Utils/Command.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModelStatus.h"
#include "Ferolin.Kavendrel/Views/IMessageBoxHost.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QProcess;

namespace Ferolin::Kavendrel::ViewModels {

// The Settings page, alone at the bottom of the page selector: the development switch and
// the four server addresses, saved at every change; the content update; and the local
// development server, whose address it can choose, whose files it prepares from the
// cache's archive and clears, and whose two child processes it starts, stops and resets.
// A start sets the updating flag, so the back-end client stays quiet while the servers
// come up.
class SettingPageViewModel : public Models::PageInfo {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by the main view model")
    Q_PROPERTY(bool DevFlag READ DevFlag WRITE SetDevFlag NOTIFY DevFlagChanged)
    Q_PROPERTY(QString DevServer READ DevServer WRITE SetDevServer NOTIFY DevServerChanged)
    Q_PROPERTY(QString ZelServer READ ZelServer WRITE SetZelServer NOTIFY ZelServerChanged)
    Q_PROPERTY(QString UserServer READ UserServer WRITE SetUserServer NOTIFY UserServerChanged)
    Q_PROPERTY(QString ScanServer READ ScanServer WRITE SetScanServer NOTIFY ScanServerChanged)
    Q_PROPERTY(QString DevContent READ DevContent WRITE SetDevContent NOTIFY DevContentChanged)
    Q_PROPERTY(bool IsWindows READ IsWindows CONSTANT)
    Q_PROPERTY(bool RunsDevServer READ RunsDevServer CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* UpdateCommand READ UpdateCommand CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* ClearCommand READ ClearCommand CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* ResetCommand READ ResetCommand CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* AutoCommand READ AutoCommand CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* StartStopCommand READ StartStopCommand CONSTANT)

public:
    // How long a server may take to be running once it is started.
    static constexpr int ServerStartTimeoutMs = 30000;
    // The pause after each server's start, so the next one finds it.
    static constexpr int ServerSettleMs = 200;

    // http: the back-end client, for the content updates. messages: the notifications.
    // messageBox: asks before Clear; none declines. status: the status bar and the
    // updating flag. network: the listeners and interfaces of the automatic address.
    // installer: the development server's files; none: those of the current profile.
    SettingPageViewModel(std::shared_ptr<Services::IDevHttpService> http,
        std::shared_ptr<Services::IMessageService> messages, std::shared_ptr<Views::IMessageBoxHost> messageBox,
        std::shared_ptr<MainViewModelStatus> status, std::shared_ptr<Platform::INetworkHost> network,
        std::shared_ptr<const Services::DevServerInstaller> installer = nullptr, QObject* parent = nullptr);
    ~SettingPageViewModel() override;

    bool WantsToStart(const Models::SettingData& settings) const override;

    // Loads "setting.json" and takes its switch and addresses, without notifications and
    // without saving. A broken file leaves the page as it was (the main view model says why).
    void LoadSettings();
    // Writes the switch and the addresses into the settings and saves them; the content
    // list is not touched. A failed save is shown to the operator; false then.
    bool SaveSettings();

    bool DevFlag() const { return m_devFlag; }
    void SetDevFlag(bool value);
    QString DevServer() const { return m_devServer; }
    void SetDevServer(const QString& value);
    QString ZelServer() const { return m_zelServer; }
    void SetZelServer(const QString& value);
    QString UserServer() const { return m_userServer; }
    void SetUserServer(const QString& value);
    QString ScanServer() const { return m_scanServer; }
    void SetScanServer(const QString& value);
    // "Start" while the development server is stopped, "Stop" while it runs: the caption
    // of the start/stop button.
    QString DevContent() const { return m_devContent; }
    void SetDevContent(const QString& value);
    static bool IsWindows();
    // Whether this system runs the development server; its card is shown only then.
    static bool RunsDevServer();

    Utils::Command* UpdateCommand();
    Utils::Command* ClearCommand();
    Utils::Command* ResetCommand();
    Utils::Command* AutoCommand();
    Utils::Command* StartStopCommand();

    // A start is under way: from the cache check to its last status text.
    bool IsStarting() const { return m_starting; }
    const Services::DevServerInstaller& Installer() const { return *m_installer; }

    // The program ends: the servers this page started are killed, the redis server
    // first, and forgotten. Called by the windowed mode only.
    void OnDesktopExit();

signals:
    void DevFlagChanged();
    void DevServerChanged();
    void ZelServerChanged();
    void UserServerChanged();
    void ScanServerChanged();
    void DevContentChanged();

private:
    void setAddress(QString& field, const QString& value, void (SettingPageViewModel::*changed)());
    void raiseCommandsChanged();
    void notify(const QString& message, const QString& title, Services::NotificationType type) const;
    void setStatus(const QString& text) const;
    void setUpdating(bool value) const;
    bool isBusy() const;
    void toggleDevContent();
    void stopServers();

    QCoro::Task<> updateAsync();
    void chooseAddress();
    QCoro::Task<> clearAsync();
    QCoro::Task<> resetAsync();
    void startOrStop();
    QCoro::Task<> startAsync();
    QCoro::Task<> startServerAsync(std::unique_ptr<QProcess> SettingPageViewModel::*slot, Platform::ProcessRequest request,
        QString name, quint64 generation);
    static void checkStillOurs(const QPointer<SettingPageViewModel>& self, quint64 generation);

    const std::shared_ptr<Services::IDevHttpService> m_http;
    const std::shared_ptr<Services::IMessageService> m_messages;
    const std::shared_ptr<Views::IMessageBoxHost> m_messageBox;
    const std::shared_ptr<MainViewModelStatus> m_status;
    const std::shared_ptr<Platform::INetworkHost> m_network;
    // Shared with the tasks that use it, so it outlives them whatever happens to the page.
    const std::shared_ptr<const Services::DevServerInstaller> m_installer;

    bool m_devFlag = true;
    QString m_devServer;
    QString m_zelServer;
    QString m_userServer;
    QString m_scanServer;
    QString m_devContent;

    // The servers this page started, until a stop, a reset or the exit.
    std::unique_ptr<QProcess> m_redisProcess;
    std::unique_ptr<QProcess> m_controlServerProcess;
    bool m_starting = false;
    bool m_clearing = false;
    // Raised by a reset and the exit: a start under way sees it and ends at its next step.
    quint64 m_generation = 0;

    Utils::Command* m_updateCommand = nullptr;
    Utils::Command* m_clearCommand = nullptr;
    Utils::Command* m_resetCommand = nullptr;
    Utils::Command* m_autoCommand = nullptr;
    Utils::Command* m_startStopCommand = nullptr;
};

} // namespace Ferolin::Kavendrel::ViewModels
