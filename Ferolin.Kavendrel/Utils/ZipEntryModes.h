#pragma once

#include <QList>
#include <QString>

namespace Ferolin::Kavendrel::Utils {

// The Unix file modes of a ZIP archive's entries, which the ZIP wrapper does not report:
// whether an entry is a symbolic link, and whether it is an executable file. Archives made
// on Windows carry no such modes.
class ZipEntryModes {
public:
    struct Entry {
        QString Name;
        bool HasMode = false;
        quint32 Mode = 0; // st_mode bits: file type and permissions
    };

    // Every entry in archive order. Throws std::runtime_error when the archive cannot be read.
    static QList<Entry> Read(const QString& archivePath);

    static bool IsSymbolicLink(const Entry& entry);
    static bool IsExecutable(const Entry& entry);
};

} // namespace Ferolin::Kavendrel::Utils
