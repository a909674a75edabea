#pragma once

#include "Ferolin.Kavendrel/Platform/IFolderWatcher.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ferolin::Kavendrel::ViewModels {

// The Deploy page's watch of its installation folder. Every change below the folder
// outside "deploy" means the headsets deployed from it are out of date, so the deployment
// markers go and the next deployment of every headset runs in full; what happened is told
// as the page's "[InitFolder] ..." log messages, in the order it happened.
//
// The markers are only removed while the folder holds "init.json", the mark of a folder
// the page prepared, and only the marker files are removed, never anything else.
class InitFolderWatch : public QObject {
    Q_OBJECT

public:
    explicit InitFolderWatch(Platform::FolderWatcherFactory watchers, QObject* parent = nullptr);
    ~InitFolderWatch() override;

    // Watches folder from now on instead of the one before. A blank or missing folder is
    // not watched; neither are the file system's root and the home folder itself, whose
    // trees are no installation folder (a message says so).
    void Watch(const QString& folder);
    // The folder being watched as the watcher names it (absolute, "/" between names);
    // empty when none is.
    QString Folder() const;

    // A deployment from folder starts or ends. A change seen while it runs may have come
    // after the deployment pushed the file, so the markers it writes go when it ends.
    void DeploymentStarted(const QString& folder);
    void DeploymentEnded();

    // The watcher in use; none before the first folder is watched.
    Platform::IFolderWatcher* Watcher() const { return m_watcher.get(); }

    // Whether path (as the watcher names it) is the folder's "deploy" or lies below it;
    // letter case counts except on Windows.
    static bool IsInDeploy(const QString& folder, const QString& path);
    // Why folder must not be watched, or nothing.
    static QString Refusal(const QString& folder);

signals:
    // Log messages without their time stamp, oldest first.
    void Messages(const QStringList& messages);

private:
    void onEvents(const QList<Platform::FolderEvent>& events);
    void removeMarkers(QStringList& messages);
    QString relative(const QString& path) const;
    bool isDeployingHere() const;

    Platform::FolderWatcherFactory m_watchers;
    std::unique_ptr<Platform::IFolderWatcher> m_watcher;
    // As the page gave it, for the "Watching" message.
    QString m_given;
    QString m_deploymentFolder;
    bool m_changedWhileDeploying = false;
};

} // namespace Ferolin::Kavendrel::ViewModels
