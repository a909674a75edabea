/*
 * Watches one installation folder and removes its deployment markers once something outside
 * "deploy" changes, as the deployment they stand for is then out of date. Watch starts a watcher
 * from the given factory; its events come in bursts to onEvents, which turns them into log lines,
 * calls removeMarkers and sends everything in one Messages signal. DeploymentStarted and
 * DeploymentEnded enclose a deployment: a change seen between them is remembered, and the markers
 * are removed once more at the end, so those written meanwhile go too.
 */
#include "Ferolin.Kavendrel/ViewModels/InitFolderWatch.h"

#include "Ferolin.Kavendrel/Services/DeploymentMarkers.h"
#include "Ferolin.Kavendrel/Utils/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace Ferolin::Kavendrel::ViewModels {

using Platform::FolderEvent;
using Platform::FolderEventKind;
using Services::DeploymentMarkers;

namespace {

#ifdef Q_OS_WIN
// Used for every path comparison here: on Windows "C:/Init" and "c:/init" are the same folder,
// elsewhere case makes a difference.
constexpr Qt::CaseSensitivity PathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PathCase = Qt::CaseSensitive;
#endif

const QString Tag = QStringLiteral("[InitFolder] ");

// The program's own files are replaced through a temporary copy beside them; the copy is
// a detail of the write, and its rename over the file is the change.
bool isTemporaryCopy(const QString& path)
{
    return Utils::AtomicFile::IsTemporaryName(QFileInfo(path).fileName());
}

bool sameFolder(const QString& a, const QString& b)
{
    // An empty path matches nothing. Without that test QDir would read it as the current folder,
    // and having no deployment and no watch would look like a deployment here. Cleaning makes
    // "/srv/init/" equal to "/srv/x/../init".
    return !a.isEmpty() && !b.isEmpty()
        && QDir::cleanPath(QDir(a).absolutePath()).compare(QDir::cleanPath(QDir(b).absolutePath()), PathCase) == 0;
}

} // namespace

InitFolderWatch::InitFolderWatch(Platform::FolderWatcherFactory watchers, QObject* parent)
    : QObject(parent)
    , m_watchers(std::move(watchers))
{
}

InitFolderWatch::~InitFolderWatch()
{
    // The watcher is made by the first Watch that gets that far, so it may still be null.
    if (m_watcher)
        m_watcher->Stop();
}

// The folder as the watcher reports it, which can differ from m_given, the text handed to Watch.
QString InitFolderWatch::Folder() const { return m_watcher ? m_watcher->Folder() : QString(); }

QString InitFolderWatch::Refusal(const QString& folder)
{
    const QFileInfo info(folder);
    // Links are resolved first, so a link to the root or to the home folder is refused as well. A
    // path that does not exist has no canonical form and gives no refusal; Watch tests for that
    // itself.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    if (QDir(canonical).isRoot())
        return QStringLiteral("%1 is the root of the file system, not an installation folder.")
            .arg(QDir::toNativeSeparators(folder));
    // Only the home folder itself is refused; folders below it are accepted.
    if (canonical.compare(QFileInfo(QDir::homePath()).canonicalFilePath(), PathCase) == 0)
        return QStringLiteral("%1 is the home folder itself, not an installation folder.")
            .arg(QDir::toNativeSeparators(folder));
    return {};
}

void InitFolderWatch::Watch(const QString& folder)
{
    m_given = folder;
    m_changedWhileDeploying = false;
    // The old watch ends before the new folder is checked, so an unusable folder leaves nothing
    // watched.
    if (m_watcher)
        m_watcher->Stop();
    // A blank or missing folder ends quietly, while a refused one below is reported.
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString refusal = Refusal(folder);
    if (!refusal.isEmpty()) {
        emit Messages({ Tag + QStringLiteral("Watcher error: ") + refusal });
        return;
    }
    try {
        // The watcher is made once and reused for later folders. Connecting inside this branch
        // keeps its events from arriving twice.
        if (!m_watcher) {
            m_watcher = m_watchers ? m_watchers() : nullptr;
            if (!m_watcher) {
                emit Messages({ Tag + QStringLiteral("Watcher error: No folder watcher on this system.") });
                return;
            }
            connect(m_watcher.get(), &Platform::IFolderWatcher::EventsArrived, this, &InitFolderWatch::onEvents);
        }
        // Whether the start worked is told by a Started or StartFailed event in onEvents; an
        // exception from here or from the factory becomes a message instead.
        m_watcher->Start(folder);
    } catch (const std::exception& e) {
        emit Messages({ Tag + QStringLiteral("Watcher error: ") + QString::fromUtf8(e.what()) });
    }
}

void InitFolderWatch::DeploymentStarted(const QString& folder)
{
    m_deploymentFolder = folder;
    m_changedWhileDeploying = false;
}

void InitFolderWatch::DeploymentEnded()
{
    // Must be worked out before the lines below clear the folder and the flag it depends on. It is
    // false when another folder is being watched by now.
    const bool outdated = m_changedWhileDeploying && isDeployingHere();
    m_deploymentFolder.clear();
    m_changedWhileDeploying = false;
    if (!outdated)
        return;
    QStringList messages;
    removeMarkers(messages);
    if (!messages.isEmpty())
        emit Messages(messages);
}

bool InitFolderWatch::isDeployingHere() const { return sameFolder(m_deploymentFolder, Folder()); }

bool InitFolderWatch::IsInDeploy(const QString& folder, const QString& path)
{
    if (folder.isEmpty())
        return false;
    const QString deploy = DeploymentMarkers::FolderOf(folder);
    // The added slash keeps a sibling such as "deploy2" from counting as part of "deploy".
    return path.compare(deploy, PathCase) == 0 || path.startsWith(deploy + QLatin1Char('/'), PathCase);
}

QString InitFolderWatch::relative(const QString& path) const
{
    const QString folder = Folder();
    // The extra 1 skips the slash: with the folder "/srv/init" of 9 characters,
    // "/srv/init/a/b.json" is cut at 10 and gives "a/b.json". A path outside the folder is shown
    // whole.
    if (!folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'), PathCase))
        return QDir::toNativeSeparators(path.mid(folder.size() + 1));
    return QDir::toNativeSeparators(path);
}

void InitFolderWatch::onEvents(const QList<FolderEvent>& events)
{
    const QString folder = Folder();
    QStringList messages;
    // Where the markers' removal is told: before the first change that caused it, as
    // though it had happened right then. A burst removes them once.
    qsizetype firstChange = -1;
    // Called for the events that make the markers outdated; plain notices go straight to messages
    // and leave firstChange at -1.
    auto change = [&](const QString& message) {
        if (firstChange < 0)
            firstChange = messages.size();
        messages.append(Tag + message);
    };
    for (const FolderEvent& event : events) {
        switch (event.Kind) {
        case FolderEventKind::Started:
            messages.append(Tag + QStringLiteral("Watching: ") + m_given);
            break;
        case FolderEventKind::StartFailed:
            messages.append(Tag + QStringLiteral("Watcher error: ") + event.Message);
            break;
        case FolderEventKind::Created:
        case FolderEventKind::Changed:
        case FolderEventKind::Deleted: {
            // Changes inside "deploy" must not count, or a deployment writing its markers, or
            // their removal here, would itself be taken for a change.
            if (IsInDeploy(folder, event.Path) || isTemporaryCopy(event.Path))
                break;
            const QString what = event.Kind == FolderEventKind::Created ? QStringLiteral("Created: ")
                : event.Kind == FolderEventKind::Changed                ? QStringLiteral("Changed: ")
                                                                        : QStringLiteral("Deleted: ");
            change(what + relative(event.Path));
            break;
        }
        case FolderEventKind::Renamed:
            // A rename is ignored when either end lies in "deploy", or when a file only takes on a
            // temporary name.
            if (IsInDeploy(folder, event.Path) || IsInDeploy(folder, event.OldPath) || isTemporaryCopy(event.Path))
                break;
            // A temporary copy renamed to "init.json" is the end of a write, so it is told as
            // "Changed: init.json".
            if (isTemporaryCopy(event.OldPath))
                change(QStringLiteral("Changed: ") + relative(event.Path));
            else
                change(QStringLiteral("Renamed: ") + relative(event.OldPath) + QStringLiteral(" -> ") + relative(event.Path));
            break;
        case FolderEventKind::Error:
            // Changes went unseen, and some may lie outside "deploy": the markers cannot
            // be trusted any more. A watch that ended has nothing more to tell.
            if (event.Ended)
                messages.append(Tag + QStringLiteral("Error: ") + event.Message);
            else
                change(QStringLiteral("Error: ") + event.Message);
            break;
        }
    }
    if (firstChange >= 0) {
        // The markers are removed right away as well, but the running deployment may write new
        // ones; the flag lets DeploymentEnded remove those.
        if (isDeployingHere())
            m_changedWhileDeploying = true;
        QStringList removal;
        removeMarkers(removal);
        // With "Watching", "Changed" and firstChange 1, two removal lines land at 1 and 2, giving
        // "Watching", "Deleted", "Deleted", "Changed".
        for (qsizetype i = 0; i < removal.size(); ++i)
            messages.insert(firstChange + i, removal.at(i));
    }
    if (!messages.isEmpty())
        emit Messages(messages);
}

void InitFolderWatch::removeMarkers(QStringList& messages)
{
    const QString folder = Folder();
    // Only a folder the page prepared holds "init.json"; any other folder's "deploy" is
    // not ours to touch.
    if (folder.isEmpty() || !Refusal(folder).isEmpty() || !QFileInfo(QDir(folder).filePath(QStringLiteral("init.json"))).isFile())
        return;
    const DeploymentMarkers::Removal removal = DeploymentMarkers::Remove(folder);
    // One line stands for the whole folder when it is gone; otherwise each removed file is named.
    // The watcher's own events for these are skipped in onEvents, so nothing is told twice.
    if (removal.FolderRemoved) {
        messages.append(Tag + QStringLiteral("Deleted: ") + QDir::toNativeSeparators(DeploymentMarkers::FolderOf(folder)));
    } else {
        for (const QString& file : removal.RemovedFiles)
            messages.append(Tag + QStringLiteral("Deleted: ") + QDir::toNativeSeparators(file));
    }
    // An error can follow lines about files that were removed before it, so a partial removal is
    // told in full.
    if (!removal.Error.isEmpty())
        messages.append(Tag + QStringLiteral("Delete deploy failed: ") + removal.Error);
}

} // namespace Ferolin::Kavendrel::ViewModels
