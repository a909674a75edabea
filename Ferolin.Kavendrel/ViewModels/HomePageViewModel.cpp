/*
 * Runs a four-step wizard from picking content to starting an experience for a team of named users
 * with headsets. The commands are made on first use and lead to navigateToNext, goBackTo or
 * bindAsync. Steps that need the back end are coroutines, which move the step index on only after
 * a good answer. The user rows are the shared state: createTeamAsync writes their IDs, the poll
 * timer drops device keys that went offline, and binding and starting read both. As rows or the
 * whole page can go while a call is pending, the coroutines hold them through QPointer and check
 * again after the wait.
 */
#include "Ferolin.Kavendrel/ViewModels/HomePageViewModel.h"

#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Utils/CultureFormat.h"
#include "Ferolin.Kavendrel/Utils/GuardedCall.h"

#include <QHash>

#include <variant>

namespace Ferolin::Kavendrel::ViewModels {

using Models::ImageItem;
using Models::SettingData;
using Models::UserEntry;
using Services::NotificationType;
using Utils::GuardedCall;
using Utils::ParseInteger;

namespace {

// A missing text becomes an empty one, so a stored entry 7 without a name is shown as "7:".
QString textOf(const Message::Text& text) { return QString::fromStdString(text.value_or(std::string())); }

Message::Mobility mobilityOf(const UserEntry& row)
{
    // The match is exact: any text other than "Walk", an empty one included, counts as Wheelchair.
    return row.Mobility() == QLatin1String("Walk") ? Message::Mobility::Walk : Message::Mobility::Wheelchair;
}

// The numbers a bind or a start order carries, parsed from the row's texts.
struct RowNumbers {
    // The zeros are only starting values; numbersOf hands the struct out after all three numbers
    // have been parsed.
    int TeamId = 0;
    int UserId = 0;
    int DeviceId = 0;
};

// The row's numbers, or the reason why one of them is no number.
std::variant<RowNumbers, QString> numbersOf(const QString& teamId, const UserEntry& row)
{
    // The checks run in the order team, user, device, and the first failure is the one reported,
    // so the operator sees one reason at a time.
    const std::optional<int> team = ParseInteger(teamId);
    if (!team)
        return QStringLiteral("TeamID is not a number: '%1'.").arg(teamId);
    const std::optional<int> user = ParseInteger(row.ID());
    if (!user)
        return QStringLiteral("The user ID of %1 is not a number: '%2'.").arg(row.Name(), row.ID());
    // The device id is the key without its first letter.
    const std::optional<int> device = ParseInteger(row.DeviceKey().mid(1));
    // For the key "A12" the parsed part is "12"; a key of one letter leaves an empty text.
    if (!device)
        return QStringLiteral("The device key %1 holds no device number.").arg(row.DeviceKey());
    return RowNumbers { *team, *user, *device };
}

} // namespace

HomePageViewModel::HomePageViewModel(std::shared_ptr<Services::IDevHttpService> http,
    std::shared_ptr<Services::IMessageService> messages, QObject* parent)
    : PageInfo(parent)
    , m_http(std::move(http))
    , m_messages(std::move(messages))
{
    // The rows exist from construction on, so createTeamAsync and the poll can go through them
    // before the page has ever been shown.
    InitUsers();
    InitDevices();
    // The gallery is rebuilt on showing only; hiding the page leaves the items and the selection
    // in place.
    connect(this, &PageInfo::IsShownChanged, this, [this] {
        if (IsShown())
            LoadImages();
    });
}

bool HomePageViewModel::WantsToStart(const Models::SettingData& settings) const
{
    // A list that was never stored and a list that is empty both mean there is nothing to pick.
    const auto& contents = settings.ContentList;
    return contents.has_value() && !contents->empty();
}

void HomePageViewModel::SetStepIndex(int value)
{
    // Setting the same step again sends no signals. The range 0 to 3 is kept by the commands, not
    // by this setter.
    if (value == m_stepIndex)
        return;
    // The new value is stored before the first signal, because the handlers and the commands'
    // conditions read m_stepIndex.
    m_stepIndex = value;
    emit StepIndexChanged();
    UpdateNavigationCommands();
    emit IsStep1VisibleChanged();
    emit IsStep2VisibleChanged();
    emit IsStep3VisibleChanged();
    emit IsStep4VisibleChanged();
}

QQmlListProperty<ImageItem> HomePageViewModel::ImagesProperty()
{
    // The property points at the live list and copies nothing, so a change to m_images reaches the
    // view only through ImagesChanged.
    return QQmlListProperty<ImageItem>(this, &m_images);
}

void HomePageViewModel::SetSelectedImage(ImageItem* value)
{
    // Pointers are compared, not content ids: a rebuilt item for the same content counts as a new
    // selection and has its name read again.
    if (value == m_selectedImage)
        return;
    m_selectedImage = value;
    emit SelectedImageChanged();
    // Clearing the selection keeps the content id and name, so LoadImages can find the choice
    // again later.
    if (!value)
        return;
    // The name is taken from the stored list rather than from the picture; entry 7 named "Park"
    // gives the id 7 and the name "7:Park".
    if (const auto listed = listedContent(value->ContentID())) {
        SetContentID(listed->first);
        SetContentName(listed->second);
    }
}

void HomePageViewModel::SetContentID(int value)
{
    if (value == m_contentId)
        return;
    m_contentId = value;
    emit ContentIDChanged();
}

void HomePageViewModel::SetContentName(const QString& value)
{
    if (value == m_contentName)
        return;
    m_contentName = value;
    emit ContentNameChanged();
}

QQmlListProperty<UserEntry> HomePageViewModel::UsersProperty() { return QQmlListProperty<UserEntry>(this, &m_users); }

void HomePageViewModel::SetTeamID(const QString& value)
{
    if (value == m_teamId)
        return;
    m_teamId = value;
    emit TeamIDChanged();
}

// Searches from the front, so the first of two entries with the same id wins. The pair is a copy
// and stays valid when the stored list changes.
std::optional<std::pair<int, QString>> HomePageViewModel::listedContent(int contentId)
{
    const auto& contents = SettingData::Instance().ContentList;
    if (!contents)
        return std::nullopt;
    for (const Models::ContentEntry& entry : *contents) {
        if (entry.Item1 == contentId)
            return std::pair { entry.Item1, QString::number(entry.Item1) + QLatin1Char(':') + textOf(entry.Item2) };
    }
    return std::nullopt;
}

Utils::Command* HomePageViewModel::NavigateToNextCommand()
{
    if (!m_navigateToNextCommand) {
        // The condition allows Next at steps 0, 1 and 2. It is evaluated anew when SetStepIndex
        // calls UpdateNavigationCommands.
        m_navigateToNextCommand = new Utils::Command([this](const QVariant&) { navigateToNext(); },
            [this](const QVariant&) { return m_stepIndex < 3; }, this);
    }
    return m_navigateToNextCommand;
}

Utils::Command* HomePageViewModel::NavigateToPreviousCommand()
{
    if (!m_navigateToPreviousCommand) {
        // The target is worked out when the command runs, not when it is made. At step 0 it would
        // be -1, which goBackTo turns away.
        m_navigateToPreviousCommand = new Utils::Command([this](const QVariant&) { goBackTo(m_stepIndex - 1); },
            [this](const QVariant&) { return m_stepIndex > 0; }, this);
    }
    return m_navigateToPreviousCommand;
}

Utils::Command* HomePageViewModel::NavigateTo1Command()
{
    // This command has no condition of its own; goBackTo ignores it when the wizard is already at
    // the first step.
    if (!m_navigateTo1Command)
        m_navigateTo1Command = new Utils::Command([this](const QVariant&) { goBackTo(0); }, {}, this);
    return m_navigateTo1Command;
}

Utils::Command* HomePageViewModel::NavigateTo2Command()
{
    if (!m_navigateTo2Command)
        m_navigateTo2Command = new Utils::Command([this](const QVariant&) { goBackTo(1); }, {}, this);
    return m_navigateTo2Command;
}

void HomePageViewModel::goBackTo(int step)
{
    // Only a move backwards passes: from step 2 the targets 0 and 1 are taken, while 2 and 3 do
    // nothing.
    if (step < 0 || m_stepIndex <= step)
        return;
    // The step must change first, because InitPreviousData looks at m_stepIndex and resets only at
    // 0. Going from step 3 to 1 therefore keeps the team and the rows.
    SetStepIndex(step);
    InitPreviousData();
}

Utils::Command* HomePageViewModel::BindDeviceCommand()
{
    if (!m_bindDeviceCommand) {
        // A parameter that is no UserEntry becomes a null row, which the condition refuses and
        // bindAsync ignores as well.
        m_bindDeviceCommand = new Utils::Command(
            [this](const QVariant& parameter) { bindAsync(qobject_cast<UserEntry*>(parameter.value<QObject*>())); },
            [](const QVariant& parameter) {
                const auto* row = qobject_cast<UserEntry*>(parameter.value<QObject*>());
                return row && row->IsBindable();
            },
            this);
    }
    return m_bindDeviceCommand;
}

void HomePageViewModel::UpdateNavigationCommands()
{
    // A command nobody has asked for yet is still null. It needs no notice, as its condition reads
    // the current step once it is made.
    if (m_navigateToNextCommand)
        m_navigateToNextCommand->raiseCanExecuteChanged();
    if (m_navigateToPreviousCommand)
        m_navigateToPreviousCommand->raiseCanExecuteChanged();
}

void HomePageViewModel::LoadImages()
{
    // Remembered before ImagesChanged goes out, since a view reacting to that signal may write the
    // selection and with it the content id.
    const int chosen = m_contentId;
    const QList<ImageItem*> previous = m_images;
    m_images.clear();
    const auto& contents = SettingData::Instance().ContentList;
    // Without a stored list the gallery stays empty, and the selection below becomes null.
    if (contents) {
        for (const Models::ContentEntry& entry : *contents) {
            auto* item = new ImageItem(this);
            item->SetContentID(entry.Item1);
            item->SetContentName(textOf(entry.Item2));
            item->SetPath(SettingData::ContentImageFileName(entry.Item1, textOf(entry.Item2), textOf(entry.Item3)));
            m_images.append(item);
        }
    }
    emit ImagesChanged();

    // Showing the page again keeps what the operator chose, while it is still there.
    ImageItem* selected = m_images.value(0);
    // With the contents 3, 5 and 9, a chosen 5 selects the second picture, while a chosen 4 is
    // gone and falls back to the first.
    for (ImageItem* item : std::as_const(m_images)) {
        if (item->ContentID() == chosen) {
            selected = item;
            break;
        }
    }
    SetSelectedImage(selected);
    // The view may still hold the old items until it has taken the new list in.
    for (ImageItem* item : previous)
        item->deleteLater();
}

void HomePageViewModel::InitUsers()
{
    // The old rows are kept aside until UsersChanged has been sent, so a view never holds rows
    // that are already deleted when it hears of the new ones.
    const QList<UserEntry*> previous = m_users;
    m_users.clear();
    for (int no = 1; no <= UserCount; ++no) {
        auto* row = new UserEntry(this);
        row->SetNo(no);
        row->SetName(no == 1 ? QStringLiteral("Test") : QString());
        m_users.append(row);
    }
    emit UsersChanged();
    // Deletion waits for the event loop. After it, a QPointer to an old row held by a pending
    // coroutine reads as null.
    for (UserEntry* row : previous)
        row->deleteLater();
}

void HomePageViewModel::InitPreviousData()
{
    // goBackTo calls this after every step back, so the step decides here whether anything is
    // discarded.
    if (m_stepIndex != 0)
        return;
    if (m_selectedImage) {
        // ContentID and ContentName can be written on their own; this brings them back in line
        // with the selected picture.
        if (const auto listed = listedContent(m_selectedImage->ContentID())) {
            SetContentID(listed->first);
            SetContentName(listed->second);
        }
    }
    SetTeamID(QString());
    InitUsers();
}

void HomePageViewModel::InitDevices()
{
    m_onlinePoll.setObjectName(QStringLiteral("OnlinePoll"));
    m_onlinePoll.setInterval(1000);
    // UniqueConnection keeps a second call from connecting the slot twice, which would send two
    // queries per tick.
    connect(&m_onlinePoll, &QTimer::timeout, this, &HomePageViewModel::OnOnlineTick, Qt::UniqueConnection);
    m_onlinePoll.start();
}

void HomePageViewModel::OnOnlineTick()
{
    // The timer runs from construction to destruction, so this check is what limits the queries.
    // Step 2 is the binding step, and a page without a back-end client asks nothing.
    if (!IsShown() || m_stepIndex != 2 || !m_http)
        return;
    refreshAsync();
}

QCoro::Task<> HomePageViewModel::refreshAsync()
{
    // The page may be deleted during the wait, so its members are reached through this pointer
    // afterwards. The local copy of the service keeps the client alive until the answer is in.
    QPointer<HomePageViewModel> self(this);
    const std::shared_ptr<Services::IDevHttpService> http = m_http;
    const auto entries = co_await GuardedCall(http->ListAllOnlineDevicesAsync(), QStringLiteral("Online list failed"));
    // The outer optional is empty when the call gave no result; the rows then stay as they are
    // until a later tick. The inner one is passed on for Merge to judge.
    if (self && entries)
        self->applyOnlineList(*entries);
}

void HomePageViewModel::applyOnlineList(const std::optional<QStringList>& entries)
{
    // When Merge returns false, the rows and the bind command are left alone.
    if (!m_deviceStatusList->Merge(entries))
        return;
    for (UserEntry* row : std::as_const(m_users)) {
        if (UserEntry::IsBlank(row->DeviceKey()))
            continue;
        // A headset that left the online list is taken from its row, so the row has to choose a
        // device again before it can be bound or started.
        if (!m_deviceStatusList->Contains(row->DeviceKey()))
            row->SetDeviceKey(QString());
        // Announced even when the key text stayed the same, because the list behind it has just
        // changed.
        row->RaiseDeviceKeyChanged();
        if (m_bindDeviceCommand)
            m_bindDeviceCommand->raiseCanExecuteChanged();
    }
}

void HomePageViewModel::showError(const QString& message) const
{
    // Without a message service the error is dropped and the caller carries on as usual.
    if (m_messages)
        m_messages->ShowMessage(message, QStringLiteral("Error"), NotificationType::Error);
}

void HomePageViewModel::navigateToNext()
{
    // Only step 0 moves on at once. Steps 1 and 2 start a coroutine that changes the step itself
    // when the back end agrees, so a refusal leaves the wizard where it is.
    switch (m_stepIndex) {
    case 0:
        SetStepIndex(1);
        break;
    case 1:
        createTeamAsync();
        break;
    case 2:
        startAsync();
        break;
    default:
        break;
    }
}

QCoro::Task<> HomePageViewModel::createTeamAsync()
{
    // Only the first row must have a name; gaps among the later rows are allowed and skipped.
    if (m_users.isEmpty() || !m_users.constFirst()->HasName()) {
        showError(QStringLiteral("Must input one user's name."));
        co_return;
    }
    // A name of blanks is no name: such a row is not a user of the team.
    QList<QPointer<UserEntry>> sent;
    Models::Team team;
    team.ContentId = m_contentId;
    for (UserEntry* row : std::as_const(m_users)) {
        if (!row->HasName())
            continue;
        // Appended in step with team.Users, so that an index in the answer leads back to its row.
        // The QPointers matter when the rows are replaced during the wait: the new rows are then
        // not found and get no ID.
        sent.append(row);
        team.Users->push_back(Message::User { row->Name().toStdString(), row->Language().toStdString(),
            mobilityOf(*row), Message::Gender::Gernal });
    }

    QPointer<HomePageViewModel> self(this);
    const std::shared_ptr<Services::IDevHttpService> http = m_http;
    if (!http)
        co_return;
    const auto answer = co_await GuardedCall(http->CreateTeamAsync(std::move(team)), QStringLiteral("Create team failed"));
    if (!self)
        co_return;
    // No result leaves TeamID and the rows untouched, and the page stays at its step.
    if (!answer) {
        self->showError(QStringLiteral("Create team failed."));
        co_return;
    }
    const auto& [teamId, texts] = *answer;
    self->SetTeamID(QString::number(teamId));
    // The n-th answer is the n-th row sent; the rows not sent have no user.
    const QStringList given = texts.value_or(QStringList());
    for (UserEntry* row : std::as_const(self->m_users)) {
        // With rows 1 and 3 named and the answer "41:Test", "42:Test", row 3 has index 1 and gets
        // the ID "42". Row 2 was not sent, so its index is -1 and its ID is emptied; an answer
        // that is too short does the same.
        const qsizetype n = sent.indexOf(row);
        row->SetID(n >= 0 && n < given.size() ? given.at(n).section(QLatin1Char(':'), 0, 0) : QString());
    }
    // A team id of 0 counts as a refusal, even though the call itself came back.
    if (teamId == 0) {
        self->showError(QStringLiteral("Create team failed."));
        co_return;
    }
    self->SetStepIndex(2);
}

QCoro::Task<> HomePageViewModel::bindAsync(QPointer<UserEntry> row)
{
    // The row comes as a QPointer because InitUsers can replace the rows while the bind is
    // pending.
    if (!row || UserEntry::IsBlank(row->DeviceKey()))
        co_return;
    const auto numbers = numbersOf(m_teamId, *row);
    if (const auto* reason = std::get_if<QString>(&numbers)) {
        showError(*reason);
        co_return;
    }
    const RowNumbers& ids = std::get<RowNumbers>(numbers);
    // Set before the call is sent and taken back below unless the answer is true.
    row->SetBindFlag(true);

    // Copied for the message below, since the row may be gone or its key cleared by the poll by
    // then.
    const QString key = row->DeviceKey();
    QPointer<HomePageViewModel> self(this);
    const std::shared_ptr<Services::IDevHttpService> http = m_http;
    const std::shared_ptr<Services::IMessageService> messages = m_messages;
    // Stays empty when there is no client, so that case ends like a failed bind: flag taken back,
    // message shown.
    std::optional<bool> bound;
    if (http)
        bound = co_await GuardedCall(http->BindUserAsync(ids.TeamId, ids.UserId, ids.DeviceId), QStringLiteral("Bind failed"));
    if (bound && *bound)
        co_return;
    // Refused or failed: the row can be bound again.
    if (row)
        row->SetBindFlag(false);
    if (self && messages) {
        messages->ShowMessage(QStringLiteral("Bind device %1 failed.").arg(key), QStringLiteral("Error"),
            NotificationType::Error);
    }
}

QCoro::Task<> HomePageViewModel::startAsync()
{
    QPointer<HomePageViewModel> self(this);
    const std::shared_ptr<Services::IDevHttpService> http = m_http;
    if (!http)
        co_return;
    // Asks for a fresh list instead of relying on the last poll, so the checks below see the
    // present status.
    const auto online = co_await GuardedCall(http->ListAllOnlineDevicesAsync(), QStringLiteral("Online list failed"));
    if (!self)
        co_return;
    // The call may have failed or have answered without a list; both stop the start. A list with
    // no entries passes.
    if (!online || !*online) {
        self->showError(QStringLiteral("Can't list the online devices."));
        co_return;
    }
    // The status of each listed key, the first entry of a key counting.
    QHash<QString, QString> statusOf;
    for (const QString& entry : **online) {
        if (entry.trimmed().isEmpty())
            continue;
        const QString key = Models::DeviceStatusItem::KeyOf(entry);
        const qsizetype comma = entry.indexOf(QLatin1Char(','));
        // The entry "A12,Ready" gives the status "Ready". An entry without a comma gives an empty
        // status, which holds up a start with that headset.
        if (!statusOf.contains(key))
            statusOf.insert(key, comma < 0 ? QString() : entry.mid(comma + 1));
    }
    // All rows are checked before the request is built, and nothing has been sent when one of them
    // stops the start.
    for (const UserEntry* row : std::as_const(self->m_users)) {
        if (row->HasName() && UserEntry::IsBlank(row->DeviceKey())) {
            self->showError(QStringLiteral("Must bind device ") + row->Name() + QLatin1Char('.'));
            co_return;
        }
        // A bound headset missing from the list does not stop the start.
        const auto status = statusOf.constFind(row->DeviceKey());
        // This test also covers a row without a name, as long as it holds a device key.
        if (!UserEntry::IsBlank(row->DeviceKey()) && status != statusOf.constEnd() && *status != QLatin1String("Ready")) {
            self->showError(QStringLiteral("Must wait device is ready ") + row->DeviceKey() + QLatin1Char('.'));
            co_return;
        }
    }

    Message::Http::TeamStartExperienceRequestMessage request;
    for (const UserEntry* row : std::as_const(self->m_users)) {
        if (!row->HasName())
            continue;
        // The same parsing as for a bind. One row with a bad number gives up the whole start, so a
        // team is never started in part.
        const auto numbers = numbersOf(self->m_teamId, *row);
        if (const auto* reason = std::get_if<QString>(&numbers)) {
            self->showError(*reason);
            co_return;
        }
        const RowNumbers& ids = std::get<RowNumbers>(numbers);
        Message::Http::ExperienceVo vo;
        vo.TeamId = ids.TeamId;
        vo.UserId = ids.UserId;
        vo.DeviceId = ids.DeviceId;
        vo.OldDeviceId = ids.DeviceId;
        vo.MapIndex = 0;
        vo.ContentId = self->m_contentId;
        vo.Lang = row->Language().toStdString();
        vo.Gender = Message::Gender::Unknow;
        vo.Mobility = mobilityOf(*row);
        vo.Height = 180;
        vo.MapOffset = { -10000, 0, -10000 };
        request.StartExperienceVos->push_back(vo);
    }

    const auto started
        = co_await GuardedCall(http->StartExperienceAsync(std::move(request)), QStringLiteral("Start experience failed"));
    if (!self)
        co_return;
    // Refused or failed: the operator can try again with the same team and headsets.
    if (!started || !*started) {
        self->showError(QStringLiteral("Start experience failed."));
        co_return;
    }
    if (self->m_messages) {
        self->m_messages->ShowMessage(
            QStringLiteral("Staring Experience."), QStringLiteral("Information"), NotificationType::Information);
    }
    // Only what belonged to this run is cleared; names, languages and mobility stay. Going back to
    // step 1 finds the same users, and creating a team gives them new IDs.
    for (UserEntry* row : std::as_const(self->m_users)) {
        row->SetID(QString());
        row->SetDeviceKey(QString());
        row->SetBindFlag(false);
    }
    self->SetStepIndex(3);
}

} // namespace Ferolin::Kavendrel::ViewModels
