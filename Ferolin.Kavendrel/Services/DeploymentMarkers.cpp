/*
 * Finds and deletes the marker files in an installation's "deploy" folder. Remove gets the folder
 * from FolderOf, lets IsMarkerName pick the files, and deletes the folder itself only after at
 * least one marker went and nothing else is left. Failures are told in its result, not thrown.
 */
#include "Ferolin.Kavendrel/Services/DeploymentMarkers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Ferolin::Kavendrel::Services {

QString DeploymentMarkers::FolderOf(const QString& installationFolder)
{
    return QDir(installationFolder).filePath(QStringLiteral("deploy"));
}

bool DeploymentMarkers::IsMarkerName(const QString& fileName)
{
    // The bridge's address pattern allows 17 hexadecimal digits and colons in any mix.
    static const QRegularExpression marker(QStringLiteral("^(?:[0-9a-f-]{17})?\\.txt$"));
    // "aa-bb-cc-dd-ee-ff.txt" and ".txt" match; "AA-BB-CC-DD-EE-FF.txt" does not, since the
    // pattern takes lower case only.
    return marker.match(fileName).hasMatch();
}

DeploymentMarkers::Removal DeploymentMarkers::Remove(const QString& installationFolder)
{
    Removal removal;
    const QString folder = FolderOf(installationFolder);
    const QFileInfo info(folder);
    // A link named "deploy" is not the deployer's folder.
    if (!info.isDir() || info.isSymLink())
        return removal;
    const QDir dir(folder);
    // ".txt" is hidden on Unix.
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!IsMarkerName(entry.fileName()) || entry.isSymLink())
            continue;
        QFile file(entry.filePath());
        // A file that cannot be removed does not stop the loop; Error keeps the first failure
        // only.
        if (file.remove()) {
            removal.RemovedFiles.append(entry.filePath());
        } else if (removal.Error.isEmpty()) {
            removal.Error = QStringLiteral("Cannot remove '%1': %2").arg(QDir::toNativeSeparators(entry.filePath()),
                file.errorString());
        }
    }
    if (removal.RemovedFiles.isEmpty())
        return removal;
    // Hidden and system entries have to count here, or a folder still holding one would look empty
    // and rmdir would be tried on it.
    if (dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (QDir().rmdir(folder))
            removal.FolderRemoved = true;
        else if (removal.Error.isEmpty())
            removal.Error = QStringLiteral("Cannot remove '%1'.").arg(QDir::toNativeSeparators(folder));
    }
    return removal;
}

} // namespace Ferolin::Kavendrel::Services
