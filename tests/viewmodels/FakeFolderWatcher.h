#pragma once

#include "Ferolin.Kavendrel/Platform/IFolderWatcher.h"

#include <QDir>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace KavendrelTest {

// A folder watcher that watches nothing: it records what it was asked and delivers the
// batches a test hands it, as the system's watcher would deliver them.
class FakeFolderWatcher : public Ferolin::Kavendrel::Platform::IFolderWatcher {
public:
    QStringList Starts;
    int Stops = 0;

    void Start(const QString& folder) override
    {
        Starts.append(folder);
        m_folder = QDir::cleanPath(QDir(folder).absolutePath());
    }
    void Stop() override
    {
        ++Stops;
        m_folder.clear();
    }
    QString Folder() const override { return m_folder; }

    // One batch, delivered now.
    void Deliver(const QList<Ferolin::Kavendrel::Platform::FolderEvent>& events) { emit EventsArrived(events); }

private:
    QString m_folder;
};

// Makes fake watchers and keeps a pointer to the last one.
struct FakeWatchers {
    int Made = 0;
    QPointer<FakeFolderWatcher> Last;

    Ferolin::Kavendrel::Platform::FolderWatcherFactory Factory()
    {
        return [this] {
            auto watcher = std::make_unique<FakeFolderWatcher>();
            ++Made;
            Last = watcher.get();
            return std::unique_ptr<Ferolin::Kavendrel::Platform::IFolderWatcher>(std::move(watcher));
        };
    }
};

// Events as the watcher names them: absolute, "/" between names.
inline Ferolin::Kavendrel::Platform::FolderEvent Event(Ferolin::Kavendrel::Platform::FolderEventKind kind,
    const QString& path, const QString& oldPath = QString())
{
    Ferolin::Kavendrel::Platform::FolderEvent event;
    event.Kind = kind;
    event.Path = path;
    event.OldPath = oldPath;
    return event;
}

} // namespace KavendrelTest
