/*
 * Keeps the page's switch and addresses in step with the shared SettingData and runs the long
 * operations as QCoro coroutines. Setters for those five values store, emit, save and then have
 * the buttons re-evaluated. A start prepares the files, brings up redis, then the control server,
 * and turns the caption to "Stop" only at the end. Caption, process slots and the starting and
 * clearing flags together decide whether a clear is allowed. The page can vanish or be reset
 * during a co_await, so tasks work on local copies and check a QPointer, and a start also its
 * generation number, before touching the page again.
 */
#include "Ferolin.Kavendrel/ViewModels/SettingPageViewModel.h"

#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Platform/DevServerPlatform.h"
#include "Ferolin.Kavendrel/Platform/ProcessRunner.h"
#include "Ferolin.Kavendrel/Services/DevServerException.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/GuardedCall.h"
#include "Ferolin.Kavendrel/Utils/NetHelper.h"
#include "Ferolin.Kavendrel/Utils/ProcessUtils.h"
#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"

#include <QCoroTimer>
#include <QDir>
#include <QPointer>
#include <QProcess>

#include <chrono>
#include <exception>
#include <functional>

namespace Ferolin::Kavendrel::ViewModels {

using Models::SettingData;
using Platform::DevServerPlatform;
using Services::DevServerException;
using Services::DevServerInstaller;
using Services::NotificationType;
using Utils::Console;
using Utils::NetHelper;
using Views::MessageBoxUtil;

namespace {

const QLatin1String StartCaption("Start");
const QLatin1String StopCaption("Stop");
const QLatin1String DevServerTitle("DevServer");
const QLatin1String ServerTitle("Server");
const QLatin1String CantClear("Can't clear server when is using.");

// A reset or the exit came while a start was under way.
struct StartCancelled {};

// A missing text becomes the null QString, which toText can still tell from an empty one when the
// settings are saved.
QString toQString(const Message::Text& text) { return text ? QString::fromStdString(*text) : QString(); }

// A null text stays the JSON null, so a setting the operator never touched is saved as read.
Message::Text toText(const QString& text)
{
    if (text.isNull())
        return std::nullopt;
    return text.toStdString();
}

// Killing is immediate and concerns that process alone. The process object goes once the
// system has reported the end, so the window never waits for it.
void killAndForget(std::unique_ptr<QProcess>& slot)
{
    // Releasing empties the slot at once, so isBusy stops counting this process and a later start
    // can fill the slot while the old process is still ending.
    QProcess* process = slot.release();
    if (!process)
        return;
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // A process that never came up reports only an error and no finished signal, so its object is
    // deleted here. While it still runs, the error is passed over and the finished signal does the
    // deleting.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError) {
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
    });
    process->kill();
}

// At the exit there is no event loop left to report the end: wait for it here.
void killNow(std::unique_ptr<QProcess>& slot)
{
    if (!slot)
        return;
    if (slot->state() != QProcess::NotRunning) {
        slot->kill();
        // Gives the system up to ForceWaitMs to report the end before the process object is
        // destroyed below.
        slot->waitForFinished(Utils::ProcessUtils::ForceWaitMs);
    }
    slot.reset();
}

} // namespace

SettingPageViewModel::SettingPageViewModel(std::shared_ptr<Services::IDevHttpService> http,
    std::shared_ptr<Services::IMessageService> messages, std::shared_ptr<Views::IMessageBoxHost> messageBox,
    std::shared_ptr<MainViewModelStatus> status, std::shared_ptr<Platform::INetworkHost> network,
    std::shared_ptr<const DevServerInstaller> installer, QObject* parent)
    : PageInfo(parent)
    , m_http(std::move(http))
    , m_messages(std::move(messages))
    , m_messageBox(std::move(messageBox))
    , m_status(std::move(status))
    , m_network(std::move(network))
    , m_installer(installer ? std::move(installer) : std::make_shared<const DevServerInstaller>())
    , m_devServer(QStringLiteral(""))
    , m_zelServer(QStringLiteral(""))
    , m_userServer(QStringLiteral(""))
    , m_scanServer(QStringLiteral(""))
    , m_devContent(StartCaption)
{
    // Loaded during construction, so the first binding that reads the page already sees the stored
    // switch and addresses.
    LoadSettings();
}

// The servers die with the page; a task still under way finds the page gone and stops.
SettingPageViewModel::~SettingPageViewModel() = default;

// Without content the operator starts here, to fetch it.
bool SettingPageViewModel::WantsToStart(const SettingData& settings) const
{
    // A missing list and an empty one count the same: either way there is no content yet.
    const auto& contents = settings.ContentList;
    return !contents.has_value() || contents->empty();
}

void SettingPageViewModel::LoadSettings()
{
    SettingData& settings = SettingData::Instance();
    try {
        settings.Load();
    } catch (const std::exception&) {
        // The main view model loads the same file once the pages exist and tells the
        // operator why it failed; the page keeps what the settings hold.
    }
    // The fields are assigned directly, not through the setters. SetDevFlag would call
    // SaveSettings, which copies all five fields and so would overwrite the addresses just loaded
    // with the ones the page held before.
    m_devFlag = settings.DevFlag;
    m_devServer = toQString(settings.DevServer);
    m_zelServer = toQString(settings.ZelServer);
    m_userServer = toQString(settings.UserServer);
    m_scanServer = toQString(settings.ScanServer);
}

bool SettingPageViewModel::SaveSettings()
{
    // Only these five values are replaced in the shared object; whatever else it holds is written
    // back as it stands. After a failed save the new values stay both there and on the page, and
    // the next change saves all five again.
    SettingData& settings = SettingData::Instance();
    settings.DevFlag = m_devFlag;
    settings.DevServer = toText(m_devServer);
    settings.ZelServer = toText(m_zelServer);
    settings.UserServer = toText(m_userServer);
    settings.ScanServer = toText(m_scanServer);
    try {
        settings.Save();
        return true;
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("Failed to save setting.json: ") + QString::fromUtf8(e.what());
        Console::WriteLine(text);
        notify(text, QStringLiteral("Settings"), NotificationType::Error);
    }
    return false;
}

void SettingPageViewModel::SetDevFlag(bool value)
{
    if (value == m_devFlag)
        return;
    m_devFlag = value;
    emit DevFlagChanged();
    SaveSettings();
    // The conditions of the update and start/stop commands read m_devFlag, so they are asked again
    // once it has its new value.
    raiseCommandsChanged();
}

// Shared by the four address setters: field is the member to change and changed the signal that
// belongs to it.
void SettingPageViewModel::setAddress(QString& field, const QString& value, void (SettingPageViewModel::*changed)())
{
    // A box emptied by the operator is an empty address, never a missing one.
    const QString stored = value.isNull() ? QStringLiteral("") : value;
    // Qt compares a null and an empty QString as equal. Clearing a box whose address was never set
    // therefore returns here, the field stays null, and the setting is still saved as missing.
    if (stored == field)
        return;
    field = stored;
    emit(this->*changed)();
    SaveSettings();
    // The content update depends on the address in use.
    raiseCommandsChanged();
}

void SettingPageViewModel::SetDevServer(const QString& value)
{
    setAddress(m_devServer, value, &SettingPageViewModel::DevServerChanged);
}

void SettingPageViewModel::SetZelServer(const QString& value)
{
    setAddress(m_zelServer, value, &SettingPageViewModel::ZelServerChanged);
}

void SettingPageViewModel::SetUserServer(const QString& value)
{
    setAddress(m_userServer, value, &SettingPageViewModel::UserServerChanged);
}

void SettingPageViewModel::SetScanServer(const QString& value)
{
    setAddress(m_scanServer, value, &SettingPageViewModel::ScanServerChanged);
}

void SettingPageViewModel::SetDevContent(const QString& value)
{
    if (value == m_devContent)
        return;
    m_devContent = value;
    emit DevContentChanged();
}

bool SettingPageViewModel::IsWindows()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

bool SettingPageViewModel::RunsDevServer() { return DevServerPlatform::RunsDevServer(); }

void SettingPageViewModel::raiseCommandsChanged()
{
    // A command exists only after its getter was first called, so any of these may still be null.
    for (Utils::Command* command : { m_updateCommand, m_resetCommand, m_clearCommand, m_startStopCommand, m_autoCommand }) {
        if (command)
            command->raiseCanExecuteChanged();
    }
}

Utils::Command* SettingPageViewModel::UpdateCommand()
{
    // Made on first use and owned by the page as its QObject parent; later calls return the same
    // object, as a CONSTANT property requires. With the switch on and DevServer empty the button
    // is disabled, even if ZelServer has an address.
    if (!m_updateCommand) {
        // The address in use decides: the development server's while the switch is on.
        m_updateCommand = new Utils::Command([this](const QVariant&) { updateAsync(); },
            [this](const QVariant&) { return !(m_devFlag ? m_devServer : m_zelServer).isEmpty(); }, this);
    }
    return m_updateCommand;
}

Utils::Command* SettingPageViewModel::ClearCommand()
{
    if (!m_clearCommand)
        m_clearCommand = new Utils::Command([this](const QVariant&) { clearAsync(); }, {}, this);
    return m_clearCommand;
}

Utils::Command* SettingPageViewModel::ResetCommand()
{
    if (!m_resetCommand)
        m_resetCommand = new Utils::Command([this](const QVariant&) { resetAsync(); }, {}, this);
    return m_resetCommand;
}

Utils::Command* SettingPageViewModel::AutoCommand()
{
    if (!m_autoCommand)
        m_autoCommand = new Utils::Command([this](const QVariant&) { chooseAddress(); }, {}, this);
    return m_autoCommand;
}

Utils::Command* SettingPageViewModel::StartStopCommand()
{
    if (!m_startStopCommand) {
        // The condition looks at the switch alone. Whether a press starts, stops or is refused is
        // decided in startOrStop and startAsync.
        m_startStopCommand = new Utils::Command([this](const QVariant&) { startOrStop(); },
            [this](const QVariant&) { return m_devFlag; }, this);
    }
    return m_startStopCommand;
}

void SettingPageViewModel::notify(const QString& message, const QString& title, NotificationType type) const
{
    if (m_messages)
        m_messages->ShowMessage(message, title, type);
}

void SettingPageViewModel::setStatus(const QString& text) const
{
    if (m_status)
        m_status->SetStatusMessage(text);
}

void SettingPageViewModel::setUpdating(bool value) const
{
    if (m_status)
        m_status->SetUpdatingFlag(value);
}

bool SettingPageViewModel::isBusy() const
{
    // The caption alone is not enough: during a start it still reads "Start" while redis may
    // already run, which m_starting and the slots reveal.
    return m_devContent != StartCaption || m_redisProcess || m_controlServerProcess || m_starting || m_clearing;
}

void SettingPageViewModel::toggleDevContent()
{
    // The comparison ignores case because DevContent can also be written from outside: "start"
    // gives "Stop", and any text other than "Start" gives "Start".
    SetDevContent(m_devContent.compare(StartCaption, Qt::CaseInsensitive) == 0 ? QString(StopCaption) : QString(StartCaption));
}

void SettingPageViewModel::stopServers()
{
    // Does not wait for either process to end, and leaves the caption and the generation to the
    // caller.
    killAndForget(m_redisProcess);
    killAndForget(m_controlServerProcess);
}

void SettingPageViewModel::OnDesktopExit()
{
    // Raised before the slots are emptied, so a start that resumes afterwards ends in
    // checkStillOurs instead of reading an empty slot.
    ++m_generation;
    killNow(m_redisProcess);
    killNow(m_controlServerProcess);
}

QCoro::Task<> SettingPageViewModel::updateAsync()
{
    // Held by the coroutine itself. Nothing after the wait uses the page, so the task can finish
    // and report even when the page is gone.
    const std::shared_ptr<Services::IDevHttpService> http = m_http;
    const std::shared_ptr<Services::IMessageService> messages = m_messages;
    if (!http)
        co_return;
    const std::optional<bool> result
        = co_await Utils::GuardedCall(http->UpdateContentAsync(), QStringLiteral("Content update failed"));
    // An empty result counts as a failed update and is reported just like false.
    const bool updated = result.value_or(false);
    if (messages) {
        messages->ShowMessage(QStringLiteral("Updata:") + (updated ? QStringLiteral("True") : QStringLiteral("False")),
            QStringLiteral("Contents"), updated ? NotificationType::Success : NotificationType::Error);
    }
}

// Finds the port first, then the local address, and writes DevServer only when both are known.
// Each failure shows its own message and leaves the present address alone.
void SettingPageViewModel::chooseAddress()
{
    if (!m_network) {
        notify(QStringLiteral("The network of this computer cannot be read."), DevServerTitle, NotificationType::Error);
        return;
    }
    // Two outcomes are kept apart: an exception means the ports in use could not be read, an empty
    // result that none in the range is free.
    std::optional<int> port;
    try {
        port = NetHelper::FindAvailablePort(NetHelper::FirstDevPort, *m_network);
    } catch (const std::exception& e) {
        notify(QStringLiteral("The ports in use cannot be read: ") + QString::fromUtf8(e.what()), DevServerTitle,
            NotificationType::Error);
        return;
    }
    if (!port) {
        notify(QStringLiteral("No free port from %1 to %2.").arg(NetHelper::FirstDevPort).arg(NetHelper::LastPort),
            DevServerTitle, NotificationType::Error);
        return;
    }
    const QString address = NetHelper::GetLocalIpAddress(QString::fromLatin1(NetHelper::PreferredPrefix), *m_network);
    // "http://:8000" would only fail later, where the operator no longer sees why.
    if (address.isEmpty()) {
        notify(QStringLiteral("The local IP address cannot be found; the dev server address is unchanged."),
            DevServerTitle, NotificationType::Error);
        return;
    }
    // Goes through the setter, so the chosen address is saved and the buttons are updated as if
    // the operator had typed it.
    SetDevServer(QStringLiteral("http://") + address + QLatin1Char(':') + QString::number(*port));
    notify(QStringLiteral("Auto set the local dev server: ") + m_devServer, DevServerTitle, NotificationType::Success);
}

// Asks whether the page is busy both before and after the question, then clears the files with
// m_clearing set, which makes startAsync refuse to begin.
QCoro::Task<> SettingPageViewModel::clearAsync()
{
    if (isBusy()) {
        notify(CantClear, DevServerTitle, NotificationType::Error);
        co_return;
    }
    QPointer<SettingPageViewModel> self(this);
    const std::shared_ptr<Views::IMessageBoxHost> messageBox = m_messageBox;
    const std::shared_ptr<const DevServerInstaller> installer = m_installer;
    const MessageBoxUtil::MsgResult answer = co_await MessageBoxUtil::ShowAsync(
        messageBox.get(), QStringLiteral("Quest"), QStringLiteral("Clear all dev server res?"), false);
    if (!self || answer != MessageBoxUtil::MsgResult::Yes)
        co_return;
    // A start may have begun while the question was open.
    if (isBusy()) {
        notify(CantClear, DevServerTitle, NotificationType::Error);
        co_return;
    }
    // There is no wait between the second busy check and this line, so no start can slip in
    // between them.
    m_clearing = true;
    // The error is kept in a local because the page may be gone when it arrives; it is shown only
    // after the check of self below.
    std::optional<QString> failure;
    try {
        co_await installer->ClearAsync();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    m_clearing = false;
    if (failure)
        notify(*failure, DevServerTitle, NotificationType::Error);
    else
        notify(QStringLiteral("Clear ok."), DevServerTitle, NotificationType::Success);
}

QCoro::Task<> SettingPageViewModel::resetAsync()
{
    // A start under way ends at its next step instead of starting what was just stopped.
    ++m_generation;
    // Also sets back a caption that was changed from outside, so the next press of the button
    // begins a start.
    if (m_devContent != StartCaption)
        SetDevContent(StartCaption);
    stopServers();

    // Also the servers an earlier run left behind, but only those inside this program's
    // "dev" folder: another program's server of the same name is not ours to stop.
    QPointer<SettingPageViewModel> self(this);
    // Read before the first wait. From there on both kills use only locals, so the second one
    // still runs if the page goes during the first; only the closing message needs the page.
    const QString devFolder = m_installer->Paths().DevFolder;
    QCoro::Task<int> control
        = Utils::ProcessUtils::KillProcessesByNameAsync(DevServerPlatform::ControlServerProcessName(), devFolder);
    co_await std::move(control);
    QCoro::Task<int> redis = Utils::ProcessUtils::KillProcessesByNameAsync(DevServerPlatform::RedisProcessName(), devFolder);
    co_await std::move(redis);
    if (self)
        self->notify(QStringLiteral("Reset"), DevServerTitle, NotificationType::Success);
}

void SettingPageViewModel::startOrStop()
{
    // The caption turns to "Stop" only when a start has fully succeeded. A press during a start
    // therefore goes on to startAsync, which answers that one is under way already.
    if (m_devContent == StopCaption) {
        stopServers();
        toggleDevContent();
        return;
    }
    startAsync();
}

// After every wait of a start: the page may be gone, or a reset may have stopped it.
void SettingPageViewModel::checkStillOurs(const QPointer<SettingPageViewModel>& self, quint64 generation)
{
    // The pointer is tested first, since the generation lives in the page. If a start noted
    // generation 4 and a reset raised it to 5, the start's next check throws.
    if (!self || self->m_generation != generation)
        throw StartCancelled();
}

// Starts one process into the given slot, waits until it is up, pauses, and checks that it still
// runs. Request and name are taken by value, so they live in the coroutine through its waits.
// Failures leave as DevServerException, a reset or a vanished page as StartCancelled.
QCoro::Task<> SettingPageViewModel::startServerAsync(std::unique_ptr<QProcess> SettingPageViewModel::*slot,
    Platform::ProcessRequest request, QString name, quint64 generation)
{
    // Held at once, so a reset or the exit can stop it while it comes up.
    QPointer<SettingPageViewModel> self(this);
    this->*slot = Platform::ProcessRunner::Start(request);
    QCoro::Task<bool> starting = Platform::ProcessRunner::WaitForStartedAsync((this->*slot).get(), ServerStartTimeoutMs);
    const bool started = co_await std::move(starting);
    // Must come before the slot is read: a reset has emptied it by now, and without the page there
    // is no slot at all.
    checkStillOurs(self, generation);
    if (!started) {
        throw DevServerException(
            QStringLiteral("The %1 '%2' cannot be started: %3").arg(name, request.Program, (this->*slot)->errorString()));
    }
    // The next step finds the server up, as far as a pause can tell.
    QCoro::Task<> settling = QCoro::sleepFor(std::chrono::milliseconds(ServerSettleMs));
    co_await std::move(settling);
    checkStillOurs(self, generation);
    // A server can come up and quit at once, for example over a bad argument. If it ends within
    // the 200 ms pause, the start fails here with its exit code.
    if ((this->*slot)->state() != QProcess::Running) {
        throw DevServerException(
            QStringLiteral("The %1 ended right after its start (exit code %2).").arg(name).arg((this->*slot)->exitCode()));
    }
}

// The refusals come before any flag is set, so they can return without undoing anything. From
// m_starting on, success, failure and cancellation all meet behind the try block, where the flags
// are lowered once.
QCoro::Task<> SettingPageViewModel::startAsync()
{
    if (m_starting) {
        notify(QStringLiteral("The dev server is starting already."), ServerTitle, NotificationType::Error);
        co_return;
    }
    if (m_clearing) {
        notify(QStringLiteral("The dev server's files are being cleared."), ServerTitle, NotificationType::Error);
        co_return;
    }
    const std::shared_ptr<const DevServerInstaller> installer = m_installer;
    if (!installer->CacheReady()) {
        notify(QStringLiteral("Please start by Ferolin.Mini"), ServerTitle, NotificationType::Error);
        co_return;
    }

    QPointer<SettingPageViewModel> self(this);
    const std::shared_ptr<Services::IDevHttpService> http = m_http;
    const std::shared_ptr<MainViewModelStatus> status = m_status;
    // The number this start belongs to; each later check compares the page's current one with it.
    const quint64 generation = m_generation;
    const Services::DevServerPaths paths = installer->Paths();

    // Set before the first wait, so a second press and a clear are both turned away from here on.
    m_starting = true;
    setUpdating(true);
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        // Captures the status object and not the page, so a status text that arrives after the
        // page is gone still has a valid target.
        const std::function<void(const QString&)> onStatus = [status](const QString& text) {
            if (status)
                status->SetStatusMessage(text);
        };
        QCoro::Task<DevServerInstaller::Preparation> preparing = installer->PrepareAsync(onStatus);
        co_await std::move(preparing);
        checkStillOurs(self, generation);
        setStatus(QStringLiteral("Starting dev server..."));

        Platform::ProcessRequest redisRequest;
        redisRequest.Program = paths.RedisExecutable;
        redisRequest.WorkingFolder = paths.RedisFolder;
        QCoro::Task<> redis = startServerAsync(
            &SettingPageViewModel::m_redisProcess, redisRequest, QStringLiteral("redis server"), generation);
        // Returns only once redis is up and has survived its pause, so the control server is not
        // launched before it.
        co_await std::move(redis);

        // Each argument on its own, so a profile path with a blank stays one argument.
        Platform::ProcessRequest controlRequest;
        controlRequest.Program = paths.ControlServerExecutable;
        controlRequest.WorkingFolder = paths.ControlServerFolder;
        // The address is read now, after redis came up, so a change made during the preparation is
        // still used. The server gets three arguments: the library folder, "--urls" and the
        // address.
        controlRequest.Arguments = { QDir(paths.LibraryFolder).absolutePath(), QStringLiteral("--urls"), m_devServer };
        QCoro::Task<> control = startServerAsync(
            &SettingPageViewModel::m_controlServerProcess, controlRequest, QStringLiteral("control server"), generation);
        co_await std::move(control);

        // Against the new server; whether it answers yet does not decide the start.
        if (http) {
            QCoro::Task<std::optional<bool>> updating
                = Utils::GuardedCall(http->UpdateContentAsync(), QStringLiteral("Content update failed"));
            co_await std::move(updating);
            // The update's result is dropped, but a reset during it must still end the start
            // before the caption turns.
            checkStillOurs(self, generation);
        }
    } catch (const StartCancelled&) {
        // StartCancelled is not a std::exception, so the handler below would miss it, and
        // m_starting would stay set.
        cancelled = true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The status object is shared and may outlive the page, so the updating flag is lowered even
    // now; the page's own fields can no longer be touched.
    if (!self) {
        if (status)
            status->SetUpdatingFlag(false);
        co_return;
    }
    m_starting = false;
    setUpdating(false);
    // No servers to stop here: whatever raised the generation has already emptied both slots.
    if (cancelled) {
        setStatus(QStringLiteral("The dev server start was stopped by Reset."));
        co_return;
    }
    if (failure) {
        // Nothing of a failed start keeps running behind a "Start" caption.
        stopServers();
        setStatus(*failure);
        notify(*failure, ServerTitle, NotificationType::Error);
        co_return;
    }
    setStatus(QStringLiteral("Started dev server ok."));
    notify(StartCaption, ServerTitle, NotificationType::Success);
    // Comes last, because from here on the next press of the button means stop.
    toggleDevContent();
}

} // namespace Ferolin::Kavendrel::ViewModels
