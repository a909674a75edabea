/*
 * Brings the development server onto the disk in two stages: a coroutine streams the archive into
 * the cache and hashes it on the way, then a worker thread unpacks it, sets file modes, moves the
 * libraries out and renames the finished tree into place. PrepareAsync chains them, and only a
 * path passes from one to the next, so the archive must be committed before unpacking starts.
 * Failures on worker threads travel back as text, which the awaiting coroutine throws again as a
 * DevServerException. The instance holds only paths and options, and no operation changes them.
 */
#include "Ferolin.Kavendrel/Services/DevServerInstaller.h"

#include "Ferolin.ApkReader/Utils/ZipArchive.h"
#include "Ferolin.Kavendrel/Platform/DevServerPlatform.h"
#include "Ferolin.Kavendrel/Services/DevServerException.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/Sha256.h"
#include "Ferolin.Kavendrel/Utils/ZipEntryModes.h"
#include "Ferolin.Message/DateTime.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent>

#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

namespace Ferolin::Kavendrel::Services {
using ApkReader::Utils::ZipArchive;
using Platform::DevServerPlatform;
using Utils::ZipEntryModes;

namespace {

// The body is taken from the network in pieces of this size, and Qt buffers at most this
// much of it, so a download of any size holds only a few megabytes.
constexpr qint64 ReadBufferBytes = 1024 * 1024;
// A quarter of the read buffer, so emptying a full one takes four turns of the loop in
// DownloadAsync.
constexpr qint64 PieceBytes = 256 * 1024;

// Folders beside "dev" that only this class makes: an unpacking in progress, and a
// replaced or cleared installation on its way out. A kill can leave them behind; they
// never count as an installation and the next unpacking removes them.
const QLatin1String UnpackPrefix(".dev-unpack-");
const QLatin1String OldPrefix(".dev-old-");

const QLatin1String DownloadingStatus("Downloading dev server res...");

// Callers rely on this not returning: the switch in DownloadAsync ends cases with a call to it and
// no break, so a version that returned would fall through into the next case.
[[noreturn]] void fail(const QString& message) { throw DevServerException(message); }

// Windows names go over as wide characters, others as the bytes QFile itself uses for a name.
// std::filesystem and Qt's file classes therefore mean the same file even when its name is not
// plain ASCII.
std::filesystem::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString reason(const std::error_code& error) { return QString::fromLocal8Bit(error.message().c_str()); }

// Removes a file, a folder with everything in it, or a symbolic link (never what it points at).
bool removePath(const QString& path)
{
    // QFileInfo looks through links: exists() is false for a link whose target is gone, and
    // isDir() is true for a link to a folder. Asking isSymLink() first catches both, so
    // removeRecursively never enters a link's target.
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    // Nothing at the path counts as removed; false means that something was left behind.
    if (!info.exists())
        return true;
    return QDir(path).removeRecursively();
}

// Results are dropped: a leftover that cannot be deleted, perhaps because a file in it is still
// open, does not stop the installation and is tried again next time.
void removeLeftovers(const QString& contentFolder)
{
    const QDir folder(contentFolder);
    // Both prefixes begin with a dot, which hides the folders on Unix-like systems. Without
    // QDir::Hidden the listing would pass over the very names it is meant to find.
    const QStringList names = folder.entryList({UnpackPrefix + QLatin1Char('*'), OldPrefix + QLatin1Char('*')},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        removePath(folder.filePath(name));
}

// Renames within one file system, replacing a file of that name atomically.
void renameOver(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    if (!error)
        return;
    // Only a move between file systems has a second way; any other error, such as a denied
    // permission, is final. The case is a real one, because libraries move from the content folder
    // to the cache, and the two may lie on different volumes.
    if (error != std::errc::cross_device_link)
        fail(QStringLiteral("'%1' cannot be moved to '%2': %3").arg(from, to, reason(error)));
    // Another file system: a complete copy beside the target, then the same rename there.
    const QString part = to + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
    // copy_file without options refuses an existing target, so the random ending also keeps an old
    // partial copy from getting in the way.
    std::filesystem::copy_file(fsPath(from), fsPath(part), error);
    if (!error)
        std::filesystem::rename(fsPath(part), fsPath(to), error);
    // When the copy fails the rename is skipped and error still holds the copy's outcome, so this
    // one check covers both steps.
    if (error) {
        QFile::remove(part);
        fail(QStringLiteral("'%1' cannot be moved to '%2': %3").arg(from, to, reason(error)));
    }
    // The source goes last: until the target stands under its final name, a complete file remains
    // to start from.
    QFile::remove(from);
}

// Adds execute rights and takes none away. The mode holds Unix permission bits, and each class
// gains the right only through its own bit: 0755 gives it to owner, group and others, 0100 to the
// owner alone. Windows has no such bit, so nothing happens there.
void makeExecutable(const QString& path, quint32 mode)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(mode);
#else
    QFileDevice::Permissions permissions = QFile::permissions(path);
    if (mode & 0100)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & 0010)
        permissions |= QFileDevice::ExeGroup;
    if (mode & 0001)
        permissions |= QFileDevice::ExeOther;
    if (!QFile::setPermissions(path, permissions))
        fail(QStringLiteral("'%1' cannot be made executable.").arg(path));
#endif
}

// Every name is checked before anything is written.
void checkEntries(const ZipArchive& zip, const QList<ZipEntryModes::Entry>& modes)
{
    // The two lists are read independently and paired by index below. With unequal counts the
    // pairing means nothing and modes[i] could run past the end, so the archive is refused first.
    const qint64 count = zip.EntryCount();
    if (count != modes.size())
        fail(QStringLiteral("The archive's entries cannot be read."));
    for (qint64 i = 0; i < count; ++i) {
        const QString name = zip.EntryName(i);
        ZipArchive::CheckEntryName(name);
        // Letter case and the slash both count: "dev/a" passes, while "dev", "Dev/a" and
        // "develop/a" are refused.
        if (!name.startsWith(QLatin1String("dev/")))
            fail(QStringLiteral("The archive entry '%1' lies outside its folder \"dev\".").arg(name));
        // A link inside the tree could lead a later write out of it, so links are refused whatever
        // they point at.
        if (ZipEntryModes::IsSymbolicLink(modes[i]))
            fail(QStringLiteral("The archive entry '%1' is a symbolic link.").arg(name));
    }
}

// Moves the servers' libraries out of the fresh tree, and only out of it: other files of
// the content folder (the content pictures) may have library-like names too.
void moveLibraries(const QString& freshTree, const QString& libraryFolder)
{
    // The folder belongs to the prepared cache and is not created here. This test is stricter than
    // CacheReady, which accepts whatever exists at the path.
    if (!QFileInfo(libraryFolder).isDir())
        fail(QStringLiteral("The library folder '%1' is missing.").arg(libraryFolder));
    // Paths are gathered first and moved afterwards, because taking files out of a folder while
    // QDirIterator walks it could make the walk miss entries.
    QStringList libraries;
    QDirIterator it(freshTree, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (DevServerPlatform::IsLibraryFileName(it.fileName()))
            libraries.append(path);
    }
    // Subfolders are dropped on the way: of two libraries with the same file name, the one moved
    // later stays. The first failure throws, and libraries moved before it remain in the library
    // folder.
    for (const QString& library : libraries)
        renameOver(library, libraryFolder + QLatin1Char('/') + QFileInfo(library).fileName());
}

// The complete fresh tree replaces "dev" by two renames; a kill in between leaves no
// installation, never half of one.
void placeInstallation(const QString& freshTree, const QString& devFolder, const QString& contentFolder)
{
    // A link whose target is gone gives exists() false but still occupies the name, hence the
    // second question. The rename then moves the link itself.
    const QFileInfo existing(devFolder);
    QString old;
    if (existing.exists() || existing.isSymLink()) {
        // A sibling in the same folder needs only a rename, however large the tree is. While old
        // is empty there was nothing to replace, and both checks further down depend on that.
        old = contentFolder + QLatin1Char('/') + OldPrefix + QUuid::createUuid().toString(QUuid::Id128);
        std::error_code error;
        std::filesystem::rename(fsPath(devFolder), fsPath(old), error);
        if (error)
            fail(QStringLiteral("The previous installation '%1' cannot be replaced: %2").arg(devFolder, reason(error)));
    }
    std::error_code error;
    std::filesystem::rename(fsPath(freshTree), fsPath(devFolder), error);
    if (error) {
        // The fresh tree did not arrive, so the previous installation gets its name back. The
        // error of this second rename is set aside, since the first one is the cause to report.
        if (!old.isEmpty()) {
            std::error_code back;
            std::filesystem::rename(fsPath(old), fsPath(devFolder), back);
        }
        fail(QStringLiteral("The installation cannot be moved to '%1': %2").arg(devFolder, reason(error)));
    }
    if (!old.isEmpty())
        removePath(old); // what stays behind goes with the next unpacking
}

// Runs on a worker thread; gives the failure's message, or nothing.
std::optional<QString> installArchive(const DevServerPaths& paths, const QString& archivePath)
{
    // Whatever fail or the zip classes throw as a std::exception ends in the catch block below and
    // leaves as text, so the future carries a plain value.
    try {
        if (!QDir().mkpath(paths.ContentFolder))
            fail(QStringLiteral("The folder '%1' cannot be created.").arg(paths.ContentFolder));
        // Must come before the QTemporaryDir below: that folder's name begins with the same prefix
        // and would be deleted with the leftovers.
        removeLeftovers(paths.ContentFolder);

        ZipArchive zip = ZipArchive::OpenFile(archivePath);
        const QList<ZipEntryModes::Entry> modes = ZipEntryModes::Read(archivePath);
        checkEntries(zip, modes);

        // Made inside the content folder so that its "dev" can later be renamed into place without
        // crossing file systems. Its destructor deletes it on success and on an exception alike,
        // and a half-unpacked tree goes with it.
        QTemporaryDir temp(paths.ContentFolder + QLatin1Char('/') + UnpackPrefix + QStringLiteral("XXXXXX"));
        if (!temp.isValid())
            fail(QStringLiteral("A temporary folder in '%1' cannot be created: %2").arg(paths.ContentFolder, temp.errorString()));
        zip.ExtractTo(temp.path());

        const QString fresh = temp.path() + QStringLiteral("/dev");
        // A name that ends in a slash is a folder, for which the execute bit means entry and not
        // running; folders keep the rights that unpacking gave them.
        for (const ZipEntryModes::Entry& entry : modes) {
            if (ZipEntryModes::IsExecutable(entry) && !entry.Name.endsWith(QLatin1Char('/')))
                makeExecutable(temp.path() + QLatin1Char('/') + entry.Name, entry.Mode);
        }
        // Treating the temporary folder as a content folder finds both executables by the same
        // layout rules as in the real installation. The data folder plays no part in these two
        // paths.
        const DevServerPaths inFresh = DevServerPaths::Under(QString(), temp.path());
        for (const QString& executable : {inFresh.RedisExecutable, inFresh.ControlServerExecutable}) {
            // The cut removes the temporary folder and the slash after it, so the message names
            // the place within the archive, beginning with "dev/".
            if (!QFileInfo(executable).isFile())
                fail(QStringLiteral("The archive holds no '%1'.").arg(executable.mid(temp.path().size() + 1)));
            // An archive made on Windows carries no modes; the servers must run all the same.
            makeExecutable(executable, 0100);
        }

        // The order protects the previous installation: a missing library folder or a failed move
        // throws while "dev" is still untouched. Only the second call changes it.
        moveLibraries(fresh, paths.LibraryFolder);
        placeInstallation(fresh, paths.DevFolder, paths.ContentFolder);
        return std::nullopt;
    } catch (const std::exception& e) {
        // DevServerException keeps its message as UTF-8, so fromUtf8 restores paths with letters
        // outside ASCII.
        return QStringLiteral("The dev server archive cannot be unpacked: ") + QString::fromUtf8(e.what());
    }
}

// The work handed to worker threads is started before it is awaited, never inside the
// co_await: GCC 12 destroys a lambda made in a co_await's operand twice.

struct FileRead {
    // A missing file is kept apart from a failed read because the callers differ: ReadDigestAsync
    // accepts the first, ReadCdnAsync refuses both. When Error is set, Bytes may hold only a part
    // and must not be used.
    bool Exists = false;
    QByteArray Bytes;
    QString Error;
};

FileRead readWhole(const QString& path)
{
    FileRead result;
    QFile file(path);
    if (!file.exists())
        return result;
    result.Exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = file.errorString();
        return result;
    }
    result.Bytes = file.readAll();
    // readAll returns what it got and gives no sign of a failure, so the file's error state has to
    // be asked afterwards.
    if (file.error() != QFileDevice::NoError)
        result.Error = file.errorString();
    return result;
}

// Some editors put a UTF-8 byte order mark first; it is cut off so that it cannot become part of
// the address or the digits. The parameter is a copy, so the caller's bytes stay as they were.
QString textOf(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes).trimmed();
}

// Deletes from the event loop and not at once, because the coroutine may be ending inside one of
// the object's own signals.
struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};

// deleteLater keeps the reply alive a little longer than the coroutine's frame. A signal in that
// time would run lambdas whose references point into the vanished frame, so the connections are
// cut when the scope ends.
struct Disconnect {
    QObject* object;
    ~Disconnect() { QObject::disconnect(object, nullptr, nullptr, nullptr); }
};

} // namespace

DevServerInstaller::DevServerInstaller(DevServerPaths paths)
    : DevServerInstaller(std::move(paths), Options())
{
}

DevServerInstaller::DevServerInstaller(DevServerPaths paths, Options options)
    : m_paths(std::move(paths))
    , m_options(options)
{
}

bool DevServerInstaller::CacheReady() const
{
    // exists() alone would miss a link whose target is gone. Whether the path is really a folder
    // is tested only when libraries are moved.
    const QFileInfo libraries(m_paths.LibraryFolder);
    return (libraries.exists() || libraries.isSymLink()) && QFileInfo(m_paths.CdnFile).isFile();
}

bool DevServerInstaller::IsInstalled() const
{
    // Two files can stand for the whole tree because "dev" appears by a single rename, after
    // installArchive has found both of them in it.
    return QFileInfo(m_paths.RedisExecutable).isFile() && QFileInfo(m_paths.ControlServerExecutable).isFile();
}

QCoro::Task<DevServerInstaller::Preparation> DevServerInstaller::PrepareAsync(
    std::function<void(const QString& status)> onStatus) const
{
    // Read before the installation is looked for, so a missing or empty "cdn.txt" fails the
    // preparation even when nothing needs downloading.
    const QString cdn = co_await ReadCdnAsync();
    if (IsInstalled())
        co_return Preparation::AlreadyInstalled;
    // The default argument is an empty std::function, and calling that would throw
    // bad_function_call.
    if (onStatus)
        onStatus(DownloadingStatus);
    // Without a digest file the preparation goes on with a notice on the console; one with
    // unusable content throws here, before the download starts.
    const std::optional<QByteArray> digest = co_await ReadDigestAsync();
    if (!digest)
        Utils::Console::WriteLine(QStringLiteral("The dev server archive is not verified: the cache holds no %1.")
                                      .arg(QFileInfo(m_paths.DigestFile).fileName()));
    // New ticks give a new address, and since the file name is a hash of the whole address, a new
    // file too. An archive from an earlier run is neither reused nor overwritten.
    const QString address = DownloadAddress(cdn, Message::DateTime::Now().Ticks);
    const QString archive = ArchivePathFor(address);
    co_await DownloadAsync(address, archive, digest);
    co_await InstallAsync(archive);
    co_return Preparation::Installed;
}

QCoro::Task<QString> DevServerInstaller::ReadCdnAsync() const
{
    // A copy for the lambda, which would otherwise have to capture this and tie the worker thread
    // to the instance.
    const QString path = m_paths.CdnFile;
    QFuture<FileRead> reading = QtConcurrent::run([path] { return readWhole(path); });
    const FileRead file = co_await reading;
    if (!file.Exists)
        fail(QStringLiteral("'%1' is missing.").arg(path));
    if (!file.Error.isEmpty())
        fail(QStringLiteral("'%1' cannot be read: %2").arg(path, file.Error));
    const QString text = textOf(file.Bytes);
    // Blanks alone also end up here. Without this check the address would begin with "/dev.zip?"
    // and have no host.
    if (text.isEmpty())
        fail(QStringLiteral("'%1' names no archive host.").arg(path));
    co_return text;
}

QCoro::Task<std::optional<QByteArray>> DevServerInstaller::ReadDigestAsync() const
{
    const QString path = m_paths.DigestFile;
    QFuture<FileRead> reading = QtConcurrent::run([path] { return readWhole(path); });
    const FileRead file = co_await reading;
    if (!file.Exists)
        co_return std::nullopt;
    if (!file.Error.isEmpty())
        fail(QStringLiteral("'%1' cannot be read: %2").arg(path, file.Error));
    // The anchors make the whole text count: 63 or 65 digits are refused, and so is a checksum
    // tool's line with a file name after the digits.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    const QString text = textOf(file.Bytes);
    if (!hex.match(text).hasMatch())
        fail(QStringLiteral("'%1' does not hold the archive's SHA-256 as 64 hexadecimal digits.").arg(path));
    // fromHex passes over characters that are not hexadecimal, so it is the match above that
    // guarantees exactly 32 bytes.
    co_return QByteArray::fromHex(text.toLatin1());
}

QString DevServerInstaller::DownloadAddress(const QString& cdn, qint64 ticks)
{
    // Joined as plain text, so the base is expected without a slash at its end. Ticks of 5 give an
    // address ending in "/dev.zip?5".
    return cdn + QStringLiteral("/dev.zip?") + QString::number(ticks);
}

QString DevServerInstaller::ArchivePathFor(const QString& address) const
{
    // The hash turns slashes and the question mark into a valid file name of fixed length: 64
    // digits and ".zip" make 68 characters.
    const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_paths.CacheFolder + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".zip");
}

// Arguments come by value because the coroutine outlives the call that started it. The timer, the
// reply's signals and the file all report into the one variable failure; the first reason stops
// the reading, and the outcome is judged only after the reply has finished.
QCoro::Task<> DevServerInstaller::DownloadAsync(QString address, QString archivePath,
    std::optional<QByteArray> expectedSha256) const
{
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // isValid() is not enough, since a relative address is a valid QUrl too. The check precedes
    // the opening of the file, so a bad address leaves no trace in the cache.
    if (!url.isValid() || url.isRelative() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        fail(QStringLiteral("'%1' is not a valid download address.").arg(address));

    // The file becomes visible under its name only when committed complete.
    QSaveFile file(archivePath);
    // Until commit() the data goes to a temporary file, which the destructor discards, so each
    // fail() below cleans up simply by leaving the scope. The cache folder must exist already.
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("The archive '%1' cannot be written: %2").arg(archivePath, file.errorString()));

    // A client of its own, discarded afterwards; the reply goes before it.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager());
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network->get(QNetworkRequest(url)));
    QNetworkReply* const r = reply.get();
    r->setReadBufferSize(ReadBufferBytes);
    // The handlers below reach into this frame; however it ends, they go first.
    const Disconnect handlers{r};

    // None also covers what Qt finds by itself, such as a lost connection; that shows only in
    // r->error() after the end.
    enum class Failure { None, NoHeaders, Stalled, Status, Write };
    Failure failure = Failure::None;
    // Tells the timer's handler which limit has run out: NoHeaders while false, Stalled once true.
    bool headers = false;
    qint64 received = 0;
    QString writeError;
    Utils::Sha256 hash;
    QTimer timer;
    timer.setSingleShot(true);
    const int stallMs = m_options.StallTimeoutMs;

    // abort() finishes the reply at once, which would resume this coroutine inside the
    // handler that called it; queued, it runs after the handler has returned.
    const auto abortLater = [r](Failure why, Failure& slot) {
        // The first reason wins. Aborting causes further signals, and none of them may replace
        // what the operator is told.
        if (slot != Failure::None)
            return;
        slot = why;
        QMetaObject::invokeMethod(r, [r] { r->abort(); }, Qt::QueuedConnection);
    };
    const auto drain = [&] {
        while (failure == Failure::None && r->bytesAvailable() > 0) {
            const QByteArray piece = r->read(PieceBytes);
            // An empty piece although bytes were announced means that reading failed; without the
            // break the loop could spin forever.
            if (piece.isEmpty())
                break;
            if (expectedSha256)
                hash.AddData(piece);
            // A full disk shows here as a short count or -1. Only pieces written whole are added
            // to received.
            if (file.write(piece) != piece.size()) {
                writeError = file.errorString();
                abortLater(Failure::Write, failure);
                return;
            }
            received += piece.size();
        }
    };
    QObject::connect(&timer, &QTimer::timeout, r, [&] { abortLater(headers ? Failure::Stalled : Failure::NoHeaders, failure); });
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The body of such an answer is an error page and not an archive; once failure is set,
        // drain takes nothing more. A status from 300 to 399 passes here and is refused after the
        // end.
        if (status.isValid() && status.toInt() >= 400) {
            abortLater(Failure::Status, failure);
            return;
        }
        headers = true;
        timer.start(stallMs);
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
        drain();
        // Each arrival restarts the limit, so it measures a pause and not the whole transfer: with
        // 30000 ms a download may take an hour if no gap lasts half a minute.
        if (failure == Failure::None)
            timer.start(stallMs);
    });
    // One timer serves both limits. This start covers the wait for the headers, and later starts
    // replace what is left of it with the stall limit.
    timer.start(m_options.HeadersTimeoutMs);

    if (!r->isFinished())
        co_await qCoro(r).waitForFinished();
    timer.stop();
    // The reply can finish with bytes still in its buffer and no further readyRead. Without this
    // last call the end of the archive would be missing.
    if (failure == Failure::None)
        drain();

    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    switch (failure) {
    case Failure::NoHeaders:
        fail(QStringLiteral("The archive host did not answer '%1' within %2 ms.").arg(address).arg(m_options.HeadersTimeoutMs));
    case Failure::Stalled:
        fail(QStringLiteral("The download of '%1' stalled: no data for %2 ms after %3 bytes.")
                 .arg(address)
                 .arg(stallMs)
                 .arg(received));
    case Failure::Write:
        fail(QStringLiteral("The archive '%1' cannot be written: %2").arg(archivePath, writeError));
    // Not reported here, because the range check below names the status itself.
    case Failure::Status:
    case Failure::None:
        break;
    }
    // No status means that no HTTP answer came at all, as with an unknown host or a refused
    // connection; Qt's text is then the only explanation.
    if (!status.isValid())
        fail(QStringLiteral("The download of '%1' failed: %2").arg(address, r->errorString()));
    // Asked before r->error(), because Qt turns a status such as 404 into a network error as well,
    // and the number tells the operator more.
    if (status.toInt() < 200 || status.toInt() > 299)
        fail(QStringLiteral("The archive host answered '%1' with status %2.").arg(address).arg(status.toInt()));
    // Qt unpacks a compressed transfer itself, and the declared length is the packed one.
    const QVariant declared = r->header(QNetworkRequest::ContentLengthHeader);
    // A chunked answer declares no length and passes; r->error() below then has to show a broken
    // transfer.
    if (declared.isValid() && !r->hasRawHeader("Content-Encoding") && declared.toLongLong() != received)
        fail(QStringLiteral("The download of '%1' was cut short: %2 of %3 bytes.")
                 .arg(address)
                 .arg(received)
                 .arg(declared.toLongLong()));
    if (r->error() != QNetworkReply::NoError)
        fail(QStringLiteral("The download of '%1' failed after %2 bytes: %3").arg(address).arg(received).arg(r->errorString()));
    // The hash has seen the same pieces as the file, in the same order. Comparing before commit()
    // means that a mismatching archive never gets its final name.
    if (expectedSha256 && hash.Result() != *expectedSha256)
        fail(QStringLiteral("The downloaded archive does not match the SHA-256 in '%1' and was deleted.").arg(m_paths.DigestFile));
    if (!file.commit())
        fail(QStringLiteral("The archive '%1' cannot be written: %2").arg(archivePath, file.errorString()));
}

QCoro::Task<> DevServerInstaller::InstallAsync(QString archivePath) const
{
    // The worker gets copies and does not use the instance. The archive stays in the cache
    // afterwards, whether or not unpacking succeeded.
    const DevServerPaths paths = m_paths;
    QFuture<std::optional<QString>> unpacking
        = QtConcurrent::run([paths, archivePath] { return installArchive(paths, archivePath); });
    const std::optional<QString> error = co_await unpacking;
    if (error)
        fail(*error);
}

void DevServerInstaller::Clear() const
{
    const QFileInfo dev(m_paths.DevFolder);
    // Nothing to delete is a success, so a second call does no harm.
    if (!dev.exists() && !dev.isSymLink())
        return;
    const QString old = m_paths.ContentFolder + QLatin1Char('/') + OldPrefix + QUuid::createUuid().toString(QUuid::Id128);
    std::error_code error;
    // This rename is the actual uninstalling: from here on IsInstalled() is false, even if the
    // deletion below stops at a file in use.
    std::filesystem::rename(fsPath(m_paths.DevFolder), fsPath(old), error);
    if (error)
        fail(QStringLiteral("'%1' cannot be deleted: %2").arg(m_paths.DevFolder, reason(error)));
    if (!removePath(old))
        fail(QStringLiteral("'%1' cannot be deleted completely; what is left lies in '%2'.").arg(m_paths.DevFolder, old));
}

QCoro::Task<> DevServerInstaller::ClearAsync() const
{
    // The worker calls Clear on a copy, which is cheap because an instance is only paths and
    // options.
    const DevServerInstaller copy = *this;
    QFuture<std::optional<QString>> clearing = QtConcurrent::run([copy]() -> std::optional<QString> {
        try {
            copy.Clear();
        } catch (const std::exception& e) {
            // Passed on without a prefix, since the messages of Clear name the folder themselves.
            return QString::fromUtf8(e.what());
        }
        return std::nullopt;
    });
    const std::optional<QString> error = co_await clearing;
    if (error)
        fail(*error);
}

} // namespace Ferolin::Kavendrel::Services
