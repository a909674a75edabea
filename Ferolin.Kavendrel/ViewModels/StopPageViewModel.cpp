#include "Ferolin.Kavendrel/ViewModels/StopPageViewModel.h"

#include "Ferolin.Kavendrel/App.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"
#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"

#include <QLocale>
#include <QPointer>

#include <exception>

namespace Ferolin::Kavendrel::ViewModels {

using Utils::Console;
using Views::MessageBoxUtil;

StopPageViewModel::StopPageViewModel(QObject* parent)
    : PageInfo(parent)
{
    SetTitle(QStringLiteral("Stop"));
    SetShortTitle(QStringLiteral("Stop"));
    SetViewName(ViewNameOf(staticMetaObject));
    SetIsBottomItem(false);
    SetImageUri(QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Assets/Images/Icons/stop.svg")));
    InitDevices();
}

void StopPageViewModel::SetDeviceStatusList(const QStringList& value)
{
    if (value == m_deviceStatusList)
        return;
    m_deviceStatusList = value;
    emit DeviceStatusListChanged();
}

void StopPageViewModel::SetDeviceID(const QString& value)
{
    if (value == m_deviceId)
        return;
    m_deviceId = value;
    emit DeviceIDChanged();
    if (m_stopCommand)
        m_stopCommand->RaiseCanExecuteChanged();
}

void StopPageViewModel::SetShutFlag(bool value)
{
    if (value == m_shutFlag)
        return;
    m_shutFlag = value;
    emit ShutFlagChanged();
}

Utils::Command* StopPageViewModel::StopCommand()
{
    if (!m_stopCommand) {
        m_stopCommand = new Utils::Command([this](const QVariant&) { StopAsync(); },
            [this](const QVariant&) { return CanStop(m_deviceId); }, this);
    }
    return m_stopCommand;
}

bool StopPageViewModel::CanStop(const QString& entry)
{
    if (entry.isEmpty())
        return false;
    const qsizetype comma = entry.indexOf(QLatin1Char(','));
    if (comma < 0)
        return true;
    return entry.mid(comma + 1).section(QLatin1Char(','), 0, 0) != QLatin1String("Initializing");
}

std::optional<int> StopPageViewModel::DeviceIdOf(const QString& entry)
{
    const QString key = entry.section(QLatin1Char(','), 0, 0);
    if (key.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int id = QLocale().toInt(key.mid(1).trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return id;
}

void StopPageViewModel::InitDevices()
{
    m_onlinePoll.setObjectName(QStringLiteral("OnlinePoll"));
    m_onlinePoll.setInterval(1000);
    connect(&m_onlinePoll, &QTimer::timeout, this, &StopPageViewModel::OnOnlineTick, Qt::UniqueConnection);
    m_onlinePoll.start();
}

void StopPageViewModel::OnOnlineTick()
{
    MainViewModel* main = MainViewModel::Instance();
    if (!main || main->ViewItemInfo() != this)
        return;
    RefreshAsync();
}

QCoro::Task<> StopPageViewModel::RefreshAsync()
{
    const std::shared_ptr<Services::ServiceProvider> services = App::Services();
    if (!services || !services->GetDevHttpService())
        co_return;
    const std::shared_ptr<Services::IDevHttpService> http = services->GetDevHttpService();
    QPointer<StopPageViewModel> self(this);
    std::optional<QStringList> entries;
    try {
        entries = co_await http->ListAllOnlineDevicesAsync();
    } catch (const std::exception& e) {
        Console::WriteLine(QStringLiteral("Online list failed: ") + QString::fromUtf8(e.what()));
        co_return;
    } catch (...) {
        Console::WriteLine(QStringLiteral("Online list failed."));
        co_return;
    }
    if (self)
        self->ApplyOnlineList(entries);
}

void StopPageViewModel::ApplyOnlineList(const std::optional<QStringList>& entries)
{
    const QString chosen = m_deviceId;
    SetDeviceStatusList(entries.value_or(QStringList()));
    // The picker does not drop its choice when the entry leaves the list, so the choice
    // is dropped here: a headset that went offline or changed its status is not "chosen".
    if (!chosen.isEmpty() && !m_deviceStatusList.contains(chosen))
        SetDeviceID(QString());
}

QCoro::Task<> StopPageViewModel::StopAsync()
{
    // What the operator confirms is the headset chosen when Stop was pressed; a poll
    // while the question is open does not change it.
    const QString device = m_deviceId;
    QPointer<StopPageViewModel> self(this);
    const MessageBoxUtil::MsgResult answer
        = co_await MessageBoxUtil::ShowAsync(QStringLiteral("Quest"), QStringLiteral("Stop Device ") + device, false);
    if (!self || answer != MessageBoxUtil::MsgResult::Yes)
        co_return;
    const std::optional<int> deviceId = DeviceIdOf(device);
    if (!deviceId)
        co_return;
    const std::shared_ptr<Services::ServiceProvider> services = App::Services();
    if (!services || !services->GetDevHttpService())
        co_return;
    const std::shared_ptr<Services::IDevHttpService> http = services->GetDevHttpService();
    bool stopped = false;
    try {
        stopped = co_await http->StopExperienceAsync(*deviceId, m_shutFlag);
    } catch (const std::exception& e) {
        Console::WriteLine(QStringLiteral("Stop failed: ") + QString::fromUtf8(e.what()));
        co_return;
    } catch (...) {
        Console::WriteLine(QStringLiteral("Stop failed."));
        co_return;
    }
    MainViewModel::Notify(QStringLiteral("Stop:") + (stopped ? QStringLiteral("True") : QStringLiteral("False")),
        QStringLiteral("Device"), Services::NotificationType::Information);
}

} // namespace Ferolin::Kavendrel::ViewModels
