#pragma once

#include "Ferolin.Kavendrel/Models/ContentEntry.h"
#include "Ferolin.Message/Nullable.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Ferolin::Kavendrel::Models {

// The persisted settings ("setting.json" in the content folder) and the program's paths.
class SettingData {
public:
    static constexpr const char* DefaultDevServer = "http://127.0.0.1:8000";
    static constexpr const char* DefaultZelServer = "http://127.0.0.1:5154/zelServer/api";
    static constexpr const char* DefaultUserServer = "http://127.0.0.1:5153/userServer/api";
    static constexpr const char* DefaultScanServer = "http://127.0.0.1:5155/scanServer/api";

    bool DevFlag = true;
    Message::Text DevServer = std::string(DefaultDevServer);
    Message::Text ZelServer = std::string(DefaultZelServer);
    Message::Text UserServer = std::string(DefaultUserServer);
    Message::Text ScanServer = std::string(DefaultScanServer);
    Message::List<ContentEntry> ContentList = std::vector<ContentEntry>();

    // The one instance of the process, created on first use; holds the defaults until Load.
    static SettingData& Instance();

    // The program's data folder ".Ferolin" in the user's profile.
    static QString AppPath();
    // The start-up file whose values the Deploy page offers as defaults.
    static QString InitJsonFile();
    // The content folder "quick": settings, content images, the development server.
    static QString LocalPath();
    // "setting.json"; reading it creates the content folder when nothing is there.
    static QString FilePath();

    // Takes the file's values over. A missing file or the JSON null changes nothing;
    // a broken file throws and leaves this instance as it was.
    void Load();
    // Writes this instance to "setting.json" atomically; throws on a file-system error.
    void Save() const;

    // Stores bytes as a file of the content folder, replacing it atomically. The name must
    // be one plain file name; anything else, or a write error, throws.
    static void SaveBytes(const QString& name, const QByteArray& bytes);
    // The bytes of a file of the content folder, or nothing when there is no such file.
    // A name that is not one plain file name or an unreadable file throws.
    static std::optional<QByteArray> LoadBytes(const QString& name);

    // True when name can only ever mean a file directly inside the content folder.
    static bool IsPlainFileName(const QString& name);
    // The file a content picture is stored in: the content id, "_", the content name, "_"
    // and the picture's file name.
    static QString ContentImageFileName(int contentId, const QString& contentName, const QString& icon);
};

} // namespace Ferolin::Kavendrel::Models
