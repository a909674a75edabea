/*
 * Drives the Deploy page on the window's thread while the bridge calls run on pool workers.
 * Commands start coroutines that copy what they need, suspend on a picker, a request or a QFuture,
 * and test a QPointer to the page before touching its members again, since the page may be gone by
 * then. A timer feeds listings into the device list, and the selection is checked against that
 * list after each merge. Deployments and listings each hold a flag from before their suspension
 * until after it, so neither overlaps itself. Command states are refreshed explicitly through
 * UpdateCommandsCanExecute.
 */
#include "Ferolin.Kavendrel/ViewModels/DeployPageViewModel.h"

#include "Ferolin.Kavendrel/AppJsonSerializerContext.h"
#include "Ferolin.Kavendrel/Models/InitConfig.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Services/DevHttpService.h"
#include "Ferolin.Kavendrel/Utils/AtomicFile.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/CultureFormat.h"
#include "Ferolin.Kavendrel/Utils/GuardedCall.h"
#include "Ferolin.Kavendrel/Utils/RegisteredId.h"
#include "Ferolin.Kavendrel/ViewModels/InitFolderWatch.h"
#include "Ferolin.Kavendrel/ViewModels/ServerPageViewModel.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <exception>
#include <optional>
#include <stdexcept>

namespace Ferolin::Kavendrel::ViewModels {

using Models::SettingData;
using Services::NotificationType;
using Utils::Console;

namespace {

// An absent text and an empty one both give an empty string, so the page's fields do not tell them
// apart.
QString textOf(const Message::Text& text) { return text ? QString::fromStdString(*text) : QString(); }

// The exceptions thrown here are built with toStdString, which gives UTF-8, so a path with
// accented letters comes back intact.
QString reasonOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A folder of the installation folder's skeleton; one that exists is kept as it is.
void makeFolder(const QString& parent, const QString& name)
{
    const QString path = QDir(parent).filePath(name);
    // Three cases follow: a folder is kept, something else under the name (a plain file called
    // "map", say) is an error, and a free name is created. mkdir makes one level only, so the
    // parent has to exist already.
    const QFileInfo info(path);
    if (info.isDir())
        return;
    if (info.exists() || !QDir(parent).mkdir(name))
        throw std::runtime_error(
            QStringLiteral("Cannot create the folder '%1'.").arg(QDir::toNativeSeparators(path)).toStdString());
}

// A file of the skeleton, written only when missing: the operator's own lines are kept.
void writeIfMissing(const QString& parent, const QString& name, const QByteArray& text)
{
    const QString path = QDir(parent).filePath(name);
    if (!QFileInfo::exists(path))
        Utils::AtomicFile::Write(path, text);
}

} // namespace

// The service, deployer, message and picker pointers may be null, and their users test them first.
// A missing clock is replaced at once, because AppendLog reads it without a test. The worker log's
// callback captures this page, so the log has to be closed before the page goes.
DeployPageViewModel::DeployPageViewModel(std::shared_ptr<Services::IDevHttpService> http,
    std::shared_ptr<Services::IDeviceDeployer> deployer, std::shared_ptr<Services::IMessageService> messages,
    std::shared_ptr<Views::IFolderPicker> folderPicker, std::shared_ptr<Utils::IClock> clock,
    Platform::FolderWatcherFactory watchers, QObject* parent)
    : PageInfo(parent)
    , m_http(std::move(http))
    , m_deployer(std::move(deployer))
    , m_messages(std::move(messages))
    , m_folderPicker(std::move(folderPicker))
    , m_clock(clock ? std::move(clock) : std::make_shared<Utils::SystemClock>())
    , m_workerLog(std::make_shared<Utils::WorkerLog>(this, [this](const QStringList& lines) { AppendLog(lines); }))
    , m_initFolder(SettingData::AppPath())
    , m_devices(new AdbDeviceList(this))
    , m_logLines(new LogLineList(this))
    , m_watch(new InitFolderWatch(std::move(watchers), this))
{
    // No watch yet: the program's data folder holds the settings and the development
    // server too, and is watched only once the operator chooses it.
    connect(m_watch, &InitFolderWatch::Messages, this, qOverload<const QStringList&>(&DeployPageViewModel::AppendLog));
    connect(this, &PageInfo::IsShownChanged, this, [this] {
        if (IsShown())
            InitConfig();
    });
    // The timer runs from construction on, but its ticks do nothing until the page is shown.
    CheckDevices();
}

// A running worker shares ownership of the log and can outlive the page, while the log's callback
// still refers to the page.
DeployPageViewModel::~DeployPageViewModel()
{
    // A deployment or listing still running writes into nothing from now on.
    m_workerLog->Close();
}

void DeployPageViewModel::SetWifi(const QString& value)
{
    // An equal value ends here, so reloading the settings at each showing signals only the fields
    // that differ.
    if (value == m_wifi)
        return;
    m_wifi = value;
    emit WifiChanged();
}

void DeployPageViewModel::SetWifiPass(const QString& value)
{
    if (value == m_wifiPass)
        return;
    m_wifiPass = value;
    emit WifiPassChanged();
}

void DeployPageViewModel::SetUrl(const QString& value)
{
    if (value == m_url)
        return;
    m_url = value;
    emit UrlChanged();
}

void DeployPageViewModel::SetDebug(bool value)
{
    if (value == m_debug)
        return;
    m_debug = value;
    emit DebugChanged();
}

void DeployPageViewModel::SetQuitFlag(bool value)
{
    if (value == m_quitFlag)
        return;
    m_quitFlag = value;
    emit QuitFlagChanged();
}

void DeployPageViewModel::SetInitFolder(const QString& value)
{
    // The same folder again leaves the current watch as it is; only a change points it elsewhere.
    if (value == m_initFolder)
        return;
    m_initFolder = value;
    emit InitFolderChanged();
    SetupFolderWatcher();
}

void DeployPageViewModel::SetSelectedDevice(AdbDevice* value)
{
    // A row that Merge has removed may still exist until its deferred deletion runs, so membership
    // in the list is tested and not just the pointer.
    if (value && m_devices->IndexOf(value) < 0)
        value = nullptr;
    if (value == m_selected)
        return;
    m_selected = value;
    emit SelectedDeviceChanged();
    UpdateCommandsCanExecute();
}

void DeployPageViewModel::SetDeviceId(int value)
{
    if (value == m_deviceId)
        return;
    m_deviceId = value;
    emit DeviceIdChanged();
}

Utils::Command* DeployPageViewModel::BuyCommand()
{
    if (!m_buyCommand) {
        m_buyCommand = new Utils::Command(
            [](const QVariant&) { ServerPageViewModel::OpenUrl(QString::fromLatin1(ServerPageViewModel::MakerUrl)); },
            {}, this);
    }
    return m_buyCommand;
}

Utils::Command* DeployPageViewModel::SaveCommand()
{
    if (!m_saveCommand)
        m_saveCommand = new Utils::Command([this](const QVariant&) { saveAsync(); }, {}, this);
    return m_saveCommand;
}

Utils::Command* DeployPageViewModel::SelectFolderCommand()
{
    if (!m_selectFolderCommand)
        m_selectFolderCommand = new Utils::Command([this](const QVariant&) { selectFolderAsync(); }, {}, this);
    return m_selectFolderCommand;
}

Utils::Command* DeployPageViewModel::RegisterCommand()
{
    if (!m_registerCommand) {
        // The condition reads the selection when it is evaluated, so a change of selection has to
        // be followed by raiseCanExecuteChanged for a bound button to notice.
        m_registerCommand = new Utils::Command([this](const QVariant&) { registerAsync(); },
            [this](const QVariant&) { return !m_selected.isNull(); }, this);
    }
    return m_registerCommand;
}

Utils::Command* DeployPageViewModel::DeployCommand()
{
    if (!m_deployCommand) {
        m_deployCommand = new Utils::Command(
            [this](const QVariant&) { deployAsync(); }, [this](const QVariant&) { return canDeploy(); }, this);
    }
    return m_deployCommand;
}

Utils::Command* DeployPageViewModel::TestCommand()
{
    if (!m_testCommand) {
        m_testCommand = new Utils::Command([this](const QVariant&) { testAsync(); },
            [this](const QVariant&) { return !m_selected.isNull(); }, this);
    }
    return m_testCommand;
}

bool DeployPageViewModel::canDeploy() const
{
    // The file looked for is the program's own "init.json", the one InitConfig loads, and not one
    // in the installation folder. Its presence is read from the disk at each call and nothing here
    // signals a change of it, so callers refresh the command after a save and after each merge.
    return !m_selected.isNull() && QFileInfo::exists(SettingData::InitJsonFile()) && !m_isDeploying;
}

void DeployPageViewModel::UpdateCommandsCanExecute()
{
    // Commands are made when their getter is first called, so one that nobody has asked for is
    // still null here.
    if (m_registerCommand)
        m_registerCommand->raiseCanExecuteChanged();
    if (m_deployCommand)
        m_deployCommand->raiseCanExecuteChanged();
    if (m_testCommand)
        m_testCommand->raiseCanExecuteChanged();
}

void DeployPageViewModel::AppendLog(const QString& message) { AppendLog(QStringList { message }); }

void DeployPageViewModel::AppendLog(const QStringList& messages)
{
    // The time is read once for the whole batch: a package listing of 40 lines carries one stamp
    // and reaches the log model in a single Append.
    const QString stamp = QLatin1Char('[') + Utils::GeneralDateTime(m_clock->Now()) + QStringLiteral("]:");
    QStringList lines;
    lines.reserve(messages.size());
    for (const QString& message : messages)
        lines.append(stamp + message);
    m_logLines->Append(lines);
}

void DeployPageViewModel::notify(const QString& message, NotificationType type)
{
    if (m_messages)
        m_messages->ShowMessage(message, QStringLiteral("Device"), type);
}

void DeployPageViewModel::InitConfig()
{
    const QString path = SettingData::InitJsonFile();
    if (!QFileInfo::exists(path)) {
        SetUrl(Services::DevHttpService::GetBaseHost());
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    // A UTF-8 byte order mark is not part of the JSON text, so its three bytes are cut off before
    // parsing.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    std::optional<Models::InitConfig> config;
    try {
        config = AppJsonSerializerContext::Deserialize<Models::InitConfig>(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            AppJsonSerializerContext::RegistryDefaults());
    } catch (const std::exception&) {
        // A broken file offers nothing; the fields keep what they hold.
        return;
    }
    // A result without a value is treated like a broken file: nothing has been assigned yet, so
    // the fields stay as they are.
    if (!config)
        return;
    // Assigned only after the whole text has parsed, so a file that breaks off halfway cannot
    // leave old and new settings mixed.
    SetWifi(textOf(config->Wifi));
    SetWifiPass(textOf(config->WifiPass));
    SetUrl(textOf(config->ZELHttpUrl));
    SetDebug(config->Debug);
    SetQuitFlag(config->QuitFlag);
}

QCoro::Task<> DeployPageViewModel::saveAsync()
{
    // The settings are turned into text before the picker opens. A Wifi value of "A" that is
    // changed to "B" while the dialog is open is therefore still written as "A".
    Models::InitConfig config;
    config.Wifi = m_wifi.toStdString();
    config.WifiPass = m_wifiPass.toStdString();
    config.ZELHttpUrl = m_url.toStdString();
    config.Debug = m_debug;
    config.QuitFlag = m_quitFlag;
    const std::string text = AppJsonSerializerContext::Serialize(config, AppJsonSerializerContext::FileOptions());
    const QByteArray initJson = QByteArray::fromStdString(text);

    QPointer<DeployPageViewModel> self(this);
    // The local copy keeps the picker alive through the wait, even if the page that owns the other
    // reference is destroyed meanwhile.
    const std::shared_ptr<Views::IFolderPicker> picker = m_folderPicker;
    std::optional<QString> chosen;
    if (picker) {
        try {
            chosen = co_await picker->PickFolderAsync(QStringLiteral("Select init.json Save Path"), SettingData::AppPath());
        } catch (const std::exception& e) {
            if (self)
                self->AppendLog(QStringLiteral("Save to selected folder failed: ") + reasonOf(e));
        }
    }
    // No suspension follows this check, so members are used directly from here on.
    if (!self)
        co_return;
    // No picker, a cancelled dialog and a blank path all end up here without a value to use:
    // nothing is written or logged.
    if (chosen && !chosen->trimmed().isEmpty()) {
        try {
            writeInstallationFolder(*chosen, initJson);
        } catch (const std::exception& e) {
            AppendLog(QStringLiteral("Save to selected folder failed: ") + reasonOf(e));
        }
    }
    UpdateCommandsCanExecute();
}

void DeployPageViewModel::writeInstallationFolder(const QString& folder, const QByteArray& initJson)
{
    // Replaced as a whole: a full disk fails the save and keeps the file that was there.
    const QString initPath = QDir(folder).filePath(QStringLiteral("init.json"));
    // The settings come first: if this write throws, InitFolder and its watch are unchanged. If a
    // later step throws, the new "init.json" and InitFolder stay, the "Save config" line is left
    // out, and saveAsync logs the reason instead.
    Utils::AtomicFile::Write(initPath, initJson);
    SetInitFolder(folder);
    for (const char* name : { "deploy", "map", "apk", "Contents" })
        makeFolder(folder, QString::fromLatin1(name));
    writeIfMissing(folder, QStringLiteral("cmd.txt"), QByteArrayLiteral("# adb cmd"));
    writeIfMissing(folder, QStringLiteral("Devices.csv"), QByteArrayLiteral("#mac,id"));
    AppendLog(QStringLiteral("Save config: ") + QDir::toNativeSeparators(initPath));
}

QCoro::Task<> DeployPageViewModel::selectFolderAsync()
{
    QPointer<DeployPageViewModel> self(this);
    const std::shared_ptr<Views::IFolderPicker> picker = m_folderPicker;
    if (!picker)
        co_return;
    std::optional<QString> chosen;
    try {
        chosen = co_await picker->PickFolderAsync(QStringLiteral("Select Publish Save Path"), SettingData::AppPath());
    } catch (const std::exception& e) {
        if (self)
            self->AppendLog(QStringLiteral("Save to selected folder failed: ") + reasonOf(e));
        co_return;
    }
    if (!self || !chosen || chosen->trimmed().isEmpty())
        co_return;
    // A picked folder goes straight in; the checks in CommitInitFolder deal with text that was
    // typed.
    SetInitFolder(*chosen);
    AppendLog(QStringLiteral("Select : ") + m_initFolder);
}

void DeployPageViewModel::CommitInitFolder(const QString& text)
{
    // Leaving the box without a change ends here, before the folder is looked for on the disk.
    if (text == m_initFolder)
        return;
    // Only once the operator has finished typing, and only a folder that is there: on the
    // way to "/home/op/inst" the box passes through "/" and "/home".
    if (!text.trimmed().isEmpty() && !(QDir::isAbsolutePath(text) && QFileInfo(text).isDir())) {
        AppendLog(QStringLiteral("Folder not found: ") + text);
        return;
    }
    // Blank text is stored as it was typed; deployAsync puts the program's data folder in its
    // place when it starts.
    SetInitFolder(text);
}

void DeployPageViewModel::SetupFolderWatcher() { m_watch->Watch(m_initFolder); }

QCoro::Task<> DeployPageViewModel::registerAsync()
{
    // The answer goes to the headset selected now, whatever the selection or the poll do
    // meanwhile; if its row went, to the row its serial has then, if any.
    const QPointer<AdbDevice> row = m_selected;
    if (!row)
        co_return;
    // Copied before the wait, because the row may be deleted during it, while the serial is still
    // needed afterwards for the log and for finding a new row.
    const QString serial = row->Serial();
    const QString mac = row->Mac();
    const QString name = row->Name();
    QPointer<DeployPageViewModel> self(this);
    const std::shared_ptr<Services::IDevHttpService> http = m_http;
    if (!http)
        co_return;
    const std::optional<int> answer
        = co_await Utils::GuardedCall(http->RegisterDeviceAsync(mac, name, false), QStringLiteral("Register failed"));
    if (!self)
        co_return;
    // No answer and an answer of 0 are folded into one failure case, so 0 cannot serve as a
    // registered id.
    const int id = answer.value_or(0);
    if (id == 0) {
        notify(QStringLiteral("Register Device Error."), NotificationType::Error);
        AppendLog(QStringLiteral("Register device: ") + serial + QStringLiteral(" - Error."));
        co_return;
    }
    // The page's own id is updated even when the headset has left the list by now and no row can
    // take it.
    SetDeviceId(id);
    const QString text = Utils::RegisteredId(id);
    // A row pointer that is not null may belong to a row already taken out of the list, so IndexOf
    // decides. If the headset was unplugged and plugged in again during the request, the old row
    // fails this test and Find returns the new row with the same serial.
    AdbDevice* target = row && m_devices->IndexOf(row) >= 0 ? row.data() : m_devices->Find(serial);
    if (target)
        target->SetId(text);
    notify(QStringLiteral("Register Device OK."), NotificationType::Information);
    AppendLog(QStringLiteral("Register device: ") + serial + QStringLiteral(" - ") + text);
}

QCoro::Task<> DeployPageViewModel::deployAsync()
{
    if (m_isDeploying || !m_selected || !m_deployer)
        co_return;
    // Folder, serial and address are fixed here, so a new selection or folder chosen during the
    // deployment alters neither the worker's job nor the closing log line.
    const QString folder = m_initFolder.trimmed().isEmpty() ? SettingData::AppPath() : m_initFolder;
    const QString serial = m_selected->Serial();
    const QString mac = m_selected->Mac();
    // No suspension lies between the test above and this line, so a second start on the window's
    // thread finds the flag already set.
    m_isDeploying = true;
    UpdateCommandsCanExecute();
    AppendLog(QStringLiteral("Deploy started for ") + mac + QStringLiteral(" from: ") + folder);
    // The watch is told before the worker starts and gets the resolved folder, not a blank
    // InitFolder; DeploymentEnded below is its counterpart.
    m_watch->DeploymentStarted(folder);

    QPointer<DeployPageViewModel> self(this);
    const std::shared_ptr<Services::IDeviceDeployer> deployer = m_deployer;
    const std::shared_ptr<Utils::WorkerLog> log = m_workerLog;
    // Started first: GCC 12 destroys a lambda made inside a co_await's operand twice.
    QFuture<bool> running = QtConcurrent::run([deployer, log, serial, mac, folder] {
        const Services::ProgressSink progress = [log](const QString& line) { log->Write(line); };
        try {
            return deployer->Deploy(serial, mac, folder, progress);
        } catch (const std::exception& e) {
            const QString line = QStringLiteral("Deploy error: ") + reasonOf(e);
            Console::WriteLine(line);
            progress(line);
        } catch (...) {
            Console::WriteLine(QStringLiteral("Deploy error."));
            progress(QStringLiteral("Deploy error."));
        }
        return false;
    });
    const bool deployed = co_await running;
    if (!self)
        co_return;
    // Drained before the result is logged, so that lines the worker has left in the log come above
    // it.
    m_workerLog->Drain();
    const QString result = deployed ? QStringLiteral("True") : QStringLiteral("False");
    AppendLog(QStringLiteral("Deploy to device ") + mac + QStringLiteral(" from: ") + folder + QStringLiteral(", result: ")
        + result);
    notify(QStringLiteral("Deploy Device ") + (deployed ? QStringLiteral("OK") : QStringLiteral("Failed")) + QLatin1Char('.'),
        NotificationType::Information);
    // Has to precede the refresh at the end, because canDeploy reads this flag and would otherwise
    // keep Deploy disabled.
    m_isDeploying = false;
    m_watch->DeploymentEnded();
    UpdateCommandsCanExecute();
}

QCoro::Task<> DeployPageViewModel::testAsync()
{
    if (!m_selected || !m_deployer)
        co_return;
    const QString serial = m_selected->Serial();
    QPointer<DeployPageViewModel> self(this);
    const std::shared_ptr<Services::IDeviceDeployer> deployer = m_deployer;
    // The return type is spelled out because the lambda returns both a list and nullopt, from
    // which no common type can be deduced.
    QFuture<std::optional<QStringList>> listing = QtConcurrent::run([deployer, serial]() -> std::optional<QStringList> {
        try {
            return deployer->GetPackageList(serial);
        } catch (const std::exception& e) {
            Console::WriteLine(QStringLiteral("Package listing failed: ") + reasonOf(e));
        } catch (...) {
            Console::WriteLine(QStringLiteral("Package listing failed."));
        }
        return std::nullopt;
    });
    const std::optional<QStringList> packages = co_await listing;
    // A failed listing has no value and adds nothing to the page's log, whereas a headset without
    // packages gives an empty list and the line "PackageList 0".
    if (!self || !packages)
        co_return;
    // The count leads the batch, so two packages make three log lines.
    QStringList messages { QStringLiteral("PackageList ") + QString::number(packages->size()) };
    for (const QString& package : *packages)
        messages.append(QStringLiteral("Package: ") + package);
    AppendLog(messages);
}

void DeployPageViewModel::CheckDevices()
{
    m_devicesPoll.setObjectName(QStringLiteral("DevicesPoll"));
    m_devicesPoll.setInterval(1000);
    // A unique connection keeps a second call of this method from doubling the ticks; it would
    // merely restart the interval.
    connect(&m_devicesPoll, &QTimer::timeout, this, &DeployPageViewModel::OnDevicesTick, Qt::UniqueConnection);
    m_devicesPoll.start();
}

void DeployPageViewModel::OnDevicesTick()
{
    // A bridge that answers slowly (starting its server, a headset that hangs) would pile
    // listings up: a tick waits for the one before.
    if (!IsShown() || !m_deployer || m_isListing)
        return;
    // With a listing that takes 3.5 seconds, the ticks at 1, 2 and 3 seconds are skipped and the
    // one at 4 seconds starts the next.
    listDevicesAsync();
}

QCoro::Task<> DeployPageViewModel::listDevicesAsync()
{
    // Set before the wait, so it already holds when control returns to the timer.
    m_isListing = true;
    QPointer<DeployPageViewModel> self(this);
    const std::shared_ptr<Services::IDeviceDeployer> deployer = m_deployer;
    QFuture<std::optional<QList<Services::AdbDeviceInfo>>> listing
        = QtConcurrent::run([deployer]() -> std::optional<QList<Services::AdbDeviceInfo>> {
              try {
                  return deployer->GetDevices();
              } catch (const std::exception& e) {
                  Console::WriteLine(QStringLiteral("Headset listing failed: ") + reasonOf(e));
              } catch (...) {
                  Console::WriteLine(QStringLiteral("Headset listing failed."));
              }
              return std::nullopt;
          });
    const std::optional<QList<Services::AdbDeviceInfo>> devices = co_await listing;
    if (!self)
        co_return;
    // Reset after a failed listing as well, since otherwise every later tick would be turned away
    // and the poll would stand still.
    m_isListing = false;
    // A failure keeps the rows and the selection. An empty listing is a real answer: it removes
    // all rows and clears the selection.
    if (devices)
        mergeDevices(*devices);
}

void DeployPageViewModel::mergeDevices(const QList<Services::AdbDeviceInfo>& listing)
{
    // Merge only schedules removed rows for deletion, so m_selected still points at an existing
    // object in the test below. Once the row was deleted, the QPointer would already be null, and
    // SetSelectedDevice would see no change and emit nothing.
    m_devices->Merge(listing);
    // The selection lives here, not in the view's list: an unplugged headset is no longer
    // selected, and no neighbour takes its place.
    if (m_selected && m_devices->IndexOf(m_selected) < 0)
        SetSelectedDevice(nullptr);
    // Runs even when the list did not change, because canDeploy also depends on a file that may
    // have appeared or vanished since the last listing.
    UpdateCommandsCanExecute();
}

} // namespace Ferolin::Kavendrel::ViewModels
