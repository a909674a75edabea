/*
 * Reads and writes the settings file and the other files of the content folder. Load and Save pass
 * the settings through the JSON serializer, while LoadBytes and SaveBytes move raw bytes and let
 * contentFile refuse unsuitable names first. Both reads share readIfExists, which tells a missing
 * file from an unreadable one, and both writes go through AtomicFile.
 */
#include "Ferolin.Kavendrel/Models/SettingData.h"

#include "Ferolin.Kavendrel/AppJsonSerializerContext.h"
#include "Ferolin.Kavendrel/Utils/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <stdexcept>

namespace Ferolin::Kavendrel::Models {

SettingData& SettingData::Instance()
{
    // The instance is never deleted, so code that runs while the process shuts down can still use
    // it.
    static std::once_flag once;
    static SettingData* instance = nullptr;
    std::call_once(once, [] { instance = new SettingData(); });
    return *instance;
}

QString SettingData::AppPath() { return QDir::homePath() + QStringLiteral("/.Ferolin"); }
QString SettingData::InitJsonFile() { return AppPath() + QStringLiteral("/init.json"); }
QString SettingData::LocalPath() { return AppPath() + QStringLiteral("/quick"); }

QString SettingData::FilePath()
{
    const QString local = LocalPath();
    if (!QFileInfo::exists(local))
        QDir().mkpath(local);
    return local + QStringLiteral("/setting.json");
}

namespace {

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// The whole file, or nothing when there is none; a file that cannot be read throws.
std::optional<QByteArray> readIfExists(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()));
    // readAll returns what it got even after an error, so the check below keeps a partly read file
    // from passing as whole.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()));
    return bytes;
}

QString contentFile(const QString& name)
{
    if (!SettingData::IsPlainFileName(name))
        fail(QStringLiteral("'%1' is not a plain file name of the content folder.").arg(name));
    return SettingData::LocalPath() + QLatin1Char('/') + name;
}

} // namespace

void SettingData::Load()
{
    std::optional<QByteArray> file = readIfExists(FilePath());
    if (!file)
        return;
    QByteArray& bytes = *file;
    // A UTF-8 byte order mark is no part of the JSON text, so its three bytes go before parsing.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    // Parsing fills a separate object, so a throw here leaves this instance untouched.
    const auto parsed = AppJsonSerializerContext::Deserialize<SettingData>(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        AppJsonSerializerContext::RegistryDefaults());
    if (!parsed)
        return; // the JSON null: as good as no file

    // Values are copied one by one; a new setting must be added here too, or Load drops it.
    DevFlag = parsed->DevFlag;
    DevServer = parsed->DevServer;
    ZelServer = parsed->ZelServer;
    UserServer = parsed->UserServer;
    ScanServer = parsed->ScanServer;
    // The instance keeps its own list; a null list in the file reads as an empty one.
    if (!ContentList)
        ContentList.emplace();
    ContentList->clear();
    if (parsed->ContentList)
        ContentList->insert(ContentList->end(), parsed->ContentList->begin(), parsed->ContentList->end());
}

void SettingData::Save() const
{
    // The text is complete before the file is touched, so a serializer error leaves the old file
    // alone.
    const std::string text = AppJsonSerializerContext::Serialize(*this, AppJsonSerializerContext::FileOptions());
    Utils::AtomicFile::Write(FilePath(), text);
}

bool SettingData::IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Separators and the colon could lead out of the folder, to a drive or a stream on Windows.
    // They are refused on every system: "a/b.png" fails, "7_Tour_icon.png" passes.
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString SettingData::ContentImageFileName(int contentId, const QString& contentName, const QString& icon)
{
    // Id 7, "Tour" and "icon.png" give "7_Tour_icon.png". The parts aren't checked here: a slash
    // in the content name makes SaveBytes and LoadBytes throw.
    return QString::number(contentId) + QLatin1Char('_') + contentName + QLatin1Char('_') + icon;
}

void SettingData::SaveBytes(const QString& name, const QByteArray& bytes)
{
    Utils::AtomicFile::Write(contentFile(name), bytes);
}

std::optional<QByteArray> SettingData::LoadBytes(const QString& name)
{
    return readIfExists(contentFile(name));
}

} // namespace Ferolin::Kavendrel::Models
