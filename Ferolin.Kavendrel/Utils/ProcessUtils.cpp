#include "Ferolin.Kavendrel/Utils/ProcessUtils.h"

#include "Ferolin.Kavendrel/Platform/DevServerPlatform.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

#include <exception>

namespace Ferolin::Kavendrel::Utils {
using Platform::DevServerPlatform;

namespace {

// An absolute, clean form of the folder as the process table writes paths: with symbolic
// links resolved while the folder exists (the kernel reports resolved executables).
QString normalFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

} // namespace

bool ProcessUtils::IsInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    QString root = normalFolder(folder);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const QString file = QDir::cleanPath(QDir::fromNativeSeparators(path));
#ifdef Q_OS_WIN
    return file.startsWith(root, Qt::CaseInsensitive) && file.size() > root.size();
#else
    return file.startsWith(root) && file.size() > root.size();
#endif
}

int ProcessUtils::KillProcessesByName(const QString& name, const QString& folder, Platform::IProcessTable& table)
{
    int stopped = 0;
    try {
        for (const Platform::ProcessEntry& process : table.List()) {
            if (!process.OwnedByCurrentUser)
                continue;
            if (!DevServerPlatform::SameProcessName(DevServerPlatform::ProcessNameOf(process.ExecutablePath), name))
                continue;
            if (!IsInsideFolder(process.ExecutablePath, folder))
                continue;
            SafeKillProcess(process, table);
            ++stopped;
        }
    } catch (const std::exception&) {
        // A reset goes on with what it could stop.
    }
    return stopped;
}

QCoro::Task<int> ProcessUtils::KillProcessesByNameAsync(QString name, QString folder)
{
    // Started first: GCC 12 destroys a lambda made inside a co_await's operand twice.
    QFuture<int> stopping = QtConcurrent::run([name, folder] { return KillProcessesByName(name, folder); });
    co_return co_await stopping;
}

void ProcessUtils::SafeKillProcess(const Platform::ProcessEntry& process, Platform::IProcessTable& table)
{
    try {
        table.SafeKill(process, PoliteWaitMs, ForceWaitMs);
    } catch (...) {
    }
}

} // namespace Ferolin::Kavendrel::Utils
