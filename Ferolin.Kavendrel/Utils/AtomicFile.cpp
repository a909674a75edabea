#include "Ferolin.Kavendrel/Utils/AtomicFile.h"

#include "Ferolin.Kavendrel/Platform/FileReplace.h"
#include "Ferolin.Kavendrel/Platform/ProcessLiveness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace Ferolin::Kavendrel::Utils {
namespace {

// The machine in a copy's name, reduced to letters, digits and hyphens so that it can
// neither break the name apart nor leave the folder.
const QString& hostTag()
{
    static const QString tag = [] {
        QString host;
        for (const QChar c : QSysInfo::machineHostName()) {
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
                host += c;
        }
        return host.isEmpty() ? QStringLiteral("host") : host;
    }();
    return tag;
}

const QRegularExpression& temporaryPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^.+\\.~kv\\.([A-Za-z0-9-]+)\\.([0-9]{1,19})\\.([0-9]{1,19})\\.tmp$"));
    return pattern;
}

// The copies this process is writing at this moment, by name (the sequence number makes
// each unique): a copy under the process's own id that is not among them was left by an
// earlier process that had the same id.
std::mutex g_liveMutex;
QSet<QString> g_live;

bool isLive(const QString& name)
{
    std::lock_guard lock(g_liveMutex);
    return g_live.contains(name);
}

class LiveCopy {
public:
    explicit LiveCopy(QString name)
        : m_name(std::move(name))
    {
        std::lock_guard lock(g_liveMutex);
        g_live.insert(m_name);
    }
    ~LiveCopy()
    {
        std::lock_guard lock(g_liveMutex);
        g_live.remove(m_name);
    }
    LiveCopy(const LiveCopy&) = delete;
    LiveCopy& operator=(const LiveCopy&) = delete;

private:
    QString m_name;
};

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

QString AtomicFile::TemporaryName(const QString& fileName, qint64 processId, quint64 sequence)
{
    return fileName + QStringLiteral(".~kv.") + hostTag() + QLatin1Char('.') + QString::number(processId)
        + QLatin1Char('.') + QString::number(sequence) + QStringLiteral(".tmp");
}

bool AtomicFile::IsTemporaryName(const QString& fileName) { return temporaryPattern().match(fileName).hasMatch(); }

void AtomicFile::RemoveStaleTemporaries(const QString& folder)
{
    const QDir dir(folder);
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList names = dir.entryList({QStringLiteral("*.~kv.*.tmp")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = temporaryPattern().match(name);
        if (!match.hasMatch() || match.captured(1) != hostTag())
            continue;
        bool ok = false;
        const qint64 owner = match.captured(2).toLongLong(&ok);
        if (!ok)
            continue;
        const bool running = owner == self ? isLive(name) : Platform::IsProcessRunning(owner);
        if (!running)
            QFile::remove(dir.filePath(name));
    }
}

bool AtomicFile::TryWrite(const QString& path, QByteArrayView bytes, QString* error)
{
    const QFileInfo target(path);
    if (IsTemporaryName(target.fileName()))
        return fail(error, QStringLiteral("The name has the form of the program's temporary copies."));
    const QString folder = target.absolutePath();
    RemoveStaleTemporaries(folder);

    static std::atomic<quint64> sequence {0};
    const QString name = TemporaryName(target.fileName(), QCoreApplication::applicationPid(), ++sequence);
    const LiveCopy live(name);
    const QString temporary = folder + QLatin1Char('/') + name;
    QFile file(temporary);
    // Unbuffered, so a write the disk refuses fails here and not unseen at a later flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return fail(error, file.errorString());
    const auto discard = [&](const QString& reason) {
        file.close();
        QFile::remove(temporary);
        return fail(error, reason);
    };
    // A short write is no failure by itself; the next one gives the reason.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return discard(file.errorString());
        done += written;
    }
    QString reason;
    if (!Platform::SyncFile(file, &reason))
        return discard(reason);
    file.close();
    if (file.error() != QFileDevice::NoError)
        return discard(file.errorString());
    if (!Platform::ReplaceFile(temporary, target.absoluteFilePath(), &reason)) {
        QFile::remove(temporary);
        return fail(error, reason);
    }
    Platform::SyncFolder(folder);
    return true;
}

void AtomicFile::Write(const QString& path, QByteArrayView bytes)
{
    QString reason;
    if (!TryWrite(path, bytes, &reason))
        throw std::runtime_error(
            QStringLiteral("Cannot write '%1': %2").arg(QDir::toNativeSeparators(path), reason).toStdString());
}

} // namespace Ferolin::Kavendrel::Utils
