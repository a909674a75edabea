#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace Ferolin::Kavendrel::Platform {

enum class FolderEventKind {
    // The watch is in place: every change below the folder from now on is reported.
    // Always the first event of a watch that could be set up.
    Started,
    // The watch could not be set up (Message); nothing follows until the next start.
    StartFailed,
    Created,
    Changed,
    Deleted,
    // Within the watched tree. A move out of it is reported as Deleted, a move into it as
    // Created.
    Renamed,
    // Changes may have gone unseen (Message): too many at once, or folders that could not
    // be watched. Watching goes on unless Ended is set.
    Error,
};

// One change below a watched folder. Paths are absolute, begin with the watched folder as
// IFolderWatcher::Folder() gives it and use "/" as separator on every system.
struct FolderEvent {
    FolderEventKind Kind = FolderEventKind::Changed;
    QString Path;
    // Renamed: the path before the rename.
    QString OldPath;
    // True when the entry is a folder. (Windows does not say so for a deleted entry.)
    bool IsFolder = false;
    // StartFailed and Error: what went wrong, for the operator.
    QString Message;
    // Error: the watch has ended with it (the watched folder was deleted, moved or
    // unmounted, or the system stopped reporting); nothing follows until the next start.
    bool Ended = false;

    bool operator==(const FolderEvent&) const = default;

    static FolderEvent Started(const QString& folder)
    {
        FolderEvent event;
        event.Kind = FolderEventKind::Started;
        event.Path = folder;
        event.IsFolder = true;
        return event;
    }

    static FolderEvent StartFailed(const QString& folder, const QString& message)
    {
        FolderEvent event = Error(folder, message);
        event.Kind = FolderEventKind::StartFailed;
        return event;
    }

    static FolderEvent Error(const QString& folder, const QString& message, bool ended = false)
    {
        FolderEvent event;
        event.Kind = FolderEventKind::Error;
        event.Path = folder;
        event.IsFolder = true;
        event.Message = message;
        event.Ended = ended;
        return event;
    }

    // The system's queue of changes ran over; the same words on every system.
    static FolderEvent Overflow(const QString& folder)
    {
        return Error(folder, QStringLiteral("Too many changes at once in %1: some of them were not seen.").arg(folder));
    }
};

} // namespace Ferolin::Kavendrel::Platform

Q_DECLARE_METATYPE(Ferolin::Kavendrel::Platform::FolderEvent)
