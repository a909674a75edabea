/*
 * Polls the online headsets once a second while the page is shown and lets the operator stop the
 * chosen one. The choice is a whole list entry, text with comma-separated fields: the first
 * carries the device number, the second the status that can block a stop. Each refresh replaces
 * the list and drops a choice it no longer contains, which also disables the Stop button.
 */
#include "Ferolin.Kavendrel/ViewModels/StopPageViewModel.h"

#include "Ferolin.Kavendrel/Utils/CultureFormat.h"
#include "Ferolin.Kavendrel/Utils/GuardedCall.h"
#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"

#include <QPointer>

namespace Ferolin::Kavendrel::ViewModels {

using Utils::GuardedCall;
using Views::MessageBoxUtil;

StopPageViewModel::StopPageViewModel(std::shared_ptr<Services::IDevHttpService> http,
    std::shared_ptr<Services::IMessageService> messages, std::shared_ptr<Views::IMessageBoxHost> messageBox,
    QObject* parent)
    : PageInfo(parent)
    , m_http(std::move(http))
    , m_messages(std::move(messages))
    , m_messageBox(std::move(messageBox))
{
    InitDevices();
}

void StopPageViewModel::SetDeviceStatusList(const QStringList& value)
{
    // An unchanged poll result ends here, so the view is not told to rebuild its list every
    // second.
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
    // The Stop button's condition reads m_deviceId, so it is asked again after every change of the
    // choice.
    if (m_stopCommand)
        m_stopCommand->raiseCanExecuteChanged();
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
        m_stopCommand = new Utils::Command([this](const QVariant&) { stopAsync(); },
            [this](const QVariant&) { return CanStop(m_deviceId); }, this);
    }
    return m_stopCommand;
}

// Refuses an empty choice and a headset whose second field is exactly "Initializing".
// "D12,Initializing,x" gives false, "D12,Online" true, and an entry without a comma has no status
// to object to.
bool StopPageViewModel::CanStop(const QString& entry)
{
    if (entry.isEmpty())
        return false;
    const qsizetype comma = entry.indexOf(QLatin1Char(','));
    if (comma < 0)
        return true;
    return entry.mid(comma + 1).section(QLatin1Char(','), 0, 0) != QLatin1String("Initializing");
}

// Takes the first field and drops its first character, whatever it is: "D12,Online" gives "D12",
// then "12", then 12. An empty first field gives no number.
std::optional<int> StopPageViewModel::DeviceIdOf(const QString& entry)
{
    const QString key = entry.section(QLatin1Char(','), 0, 0);
    if (key.isEmpty())
        return std::nullopt;
    return Utils::ParseInteger(key.mid(1));
}

void StopPageViewModel::InitDevices()
{
    m_onlinePoll.setObjectName(QStringLiteral("OnlinePoll"));
    m_onlinePoll.setInterval(1000);
    // The unique connection keeps a repeated call from making each tick count twice.
    connect(&m_onlinePoll, &QTimer::timeout, this, &StopPageViewModel::OnOnlineTick, Qt::UniqueConnection);
    m_onlinePoll.start();
}

void StopPageViewModel::OnOnlineTick()
{
    // The timer runs on while the page is hidden; its ticks just ask nothing of the back end.
    if (!IsShown() || !m_http)
        return;
    refreshAsync();
}

QCoro::Task<> StopPageViewModel::refreshAsync()
{
    QPointer<StopPageViewModel> self(this);
    const std::shared_ptr<Services::IDevHttpService> http = m_http;
    const auto entries = co_await GuardedCall(http->ListAllOnlineDevicesAsync(), QStringLiteral("Online list failed"));
    // Without a result the list and the choice stay as they were. A result without a list is taken
    // by applyOnlineList as nobody online.
    if (self && entries)
        self->applyOnlineList(*entries);
}

void StopPageViewModel::applyOnlineList(const std::optional<QStringList>& entries)
{
    const QString chosen = m_deviceId;
    SetDeviceStatusList(entries.value_or(QStringList()));
    // The picker does not drop its choice when the entry leaves the list, so the choice
    // is dropped here: a headset that went offline or changed its status is not "chosen".
    if (!chosen.isEmpty() && !m_deviceStatusList.contains(chosen))
        SetDeviceID(QString());
}

QCoro::Task<> StopPageViewModel::stopAsync()
{
    // What the operator confirms is the headset chosen when Stop was pressed; a poll
    // while the question is open does not change it.
    const QString device = m_deviceId;
    // The services stay with this task even if the page went while it waited.
    const std::shared_ptr<Services::IDevHttpService> http = m_http;
    const std::shared_ptr<Services::IMessageService> messages = m_messages;
    const std::shared_ptr<Views::IMessageBoxHost> messageBox = m_messageBox;
    QPointer<StopPageViewModel> self(this);
    const MessageBoxUtil::MsgResult answer = co_await MessageBoxUtil::ShowAsync(
        messageBox.get(), QStringLiteral("Quest"), QStringLiteral("Stop Device ") + device, false);
    if (!self || answer != MessageBoxUtil::MsgResult::Yes)
        co_return;
    // A choice that yields no number ends here without a request or a message.
    const std::optional<int> deviceId = DeviceIdOf(device);
    if (!deviceId || !http)
        co_return;
    // The shut flag is read only now, so a change made while the question was open counts, unlike
    // a change of the headset.
    const std::optional<bool> stopped
        = co_await GuardedCall(http->StopExperienceAsync(*deviceId, m_shutFlag), QStringLiteral("Stop failed"));
    // An empty result shows nothing here, while an answer of false is shown as "Stop:False". Only
    // locals are used after the wait, so the page may be gone.
    if (!stopped || !messages)
        co_return;
    messages->ShowMessage(QStringLiteral("Stop:") + (*stopped ? QStringLiteral("True") : QStringLiteral("False")),
        QStringLiteral("Device"), Services::NotificationType::Information);
}

} // namespace Ferolin::Kavendrel::ViewModels
