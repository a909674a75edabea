#pragma once

#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/Services/IDevHttpService.h"
#include "Ferolin.Kavendrel/Services/IMessageService.h"
#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/Utils/Command.h"
#include "Ferolin.Kavendrel/Views/IMessageBoxHost.h"

#include <QCoroTask>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace Ferolin::Kavendrel::ViewModels {

// The Stop page: while it is shown, the online headsets ("key,status" each) are polled
// every second; the operator picks one and, after a confirmation, stops its experience,
// optionally shutting it down.
class StopPageViewModel : public Models::PageInfo {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by the main view model")
    Q_PROPERTY(QStringList DeviceStatusList READ DeviceStatusList WRITE SetDeviceStatusList NOTIFY DeviceStatusListChanged)
    Q_PROPERTY(QString DeviceID READ DeviceID WRITE SetDeviceID NOTIFY DeviceIDChanged)
    Q_PROPERTY(bool ShutFlag READ ShutFlag WRITE SetShutFlag NOTIFY ShutFlagChanged)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* StopCommand READ StopCommand CONSTANT)

public:
    // http: the back-end client. messages: where "Stop:True" goes. messageBox: asks
    // before a stop; none declines every stop.
    StopPageViewModel(std::shared_ptr<Services::IDevHttpService> http, std::shared_ptr<Services::IMessageService> messages,
        std::shared_ptr<Views::IMessageBoxHost> messageBox, QObject* parent = nullptr);

    QStringList DeviceStatusList() const { return m_deviceStatusList; }
    void SetDeviceStatusList(const QStringList& value);
    // The chosen entry, whole: key, comma, status. Empty when nothing is chosen.
    QString DeviceID() const { return m_deviceId; }
    void SetDeviceID(const QString& value);
    bool ShutFlag() const { return m_shutFlag; }
    void SetShutFlag(bool value);
    Utils::Command* StopCommand();

    // Starts the page's online poll.
    void InitDevices();
    // One tick of the online poll; it queries only while this page is shown.
    void OnOnlineTick();

    // An entry can be stopped unless its status, the text after the first comma up to
    // the next one, is "Initializing". An entry without a comma has no status to stop it.
    static bool CanStop(const QString& entry);
    // The numeric device id: the key (the text before the first comma) without its
    // first character, as a decimal number; nothing when it is not one.
    static std::optional<int> DeviceIdOf(const QString& entry);

signals:
    void DeviceStatusListChanged();
    void DeviceIDChanged();
    void ShutFlagChanged();

private:
    QCoro::Task<> refreshAsync();
    void applyOnlineList(const std::optional<QStringList>& entries);
    QCoro::Task<> stopAsync();

    const std::shared_ptr<Services::IDevHttpService> m_http;
    const std::shared_ptr<Services::IMessageService> m_messages;
    const std::shared_ptr<Views::IMessageBoxHost> m_messageBox;

    QStringList m_deviceStatusList;
    QString m_deviceId;
    bool m_shutFlag = false;
    Utils::Command* m_stopCommand = nullptr;
    // A child, so a test can find it by its name ("OnlinePoll") and stop it.
    QTimer m_onlinePoll { this };
};

} // namespace Ferolin::Kavendrel::ViewModels
