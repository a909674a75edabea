#include "Ferolin.Kavendrel/Models/SettingData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>
#include <stdexcept>

namespace Ferolin::Kavendrel::Models {

SettingData& SettingData::Instance()
{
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

// Reading and writing "setting.json" arrive with the JSON contract.
void SettingData::Load() {}
void SettingData::Save() const {}

bool SettingData::IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

void SettingData::SaveBytes(const QString&, const QByteArray&) {}
std::optional<QByteArray> SettingData::LoadBytes(const QString&) { return std::nullopt; }

} // namespace Ferolin::Kavendrel::Models
