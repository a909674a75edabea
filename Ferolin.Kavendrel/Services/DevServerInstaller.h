#pragma once

#include "Ferolin.Kavendrel/Services/DevServerPaths.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace Ferolin::Kavendrel::Services {

// Prepares the local development server's files: checks the cache, downloads the archive
// from the host that "cdn.txt" names into the cache, checks it against the cache's digest
// file, unpacks it into the content folder's "dev" and moves its libraries into the
// cache's library folder; and clears the installation. Nothing here blocks the calling
// thread: files are read, unpacked and deleted on worker threads, and the download is
// awaited. The operations of one instance run on the thread that made it, which must
// outlive their tasks. Failures are DevServerExceptions.
class DevServerInstaller {
public:
    static constexpr int DefaultHeadersTimeoutMs = 30000;
    static constexpr int DefaultStallTimeoutMs = 30000;

    struct Options {
        // From the request to the answer's headers.
        int HeadersTimeoutMs = DefaultHeadersTimeoutMs;
        // The longest pause in the body.
        int StallTimeoutMs = DefaultStallTimeoutMs;
    };

    enum class Preparation {
        AlreadyInstalled, // both executables were in place; nothing was downloaded
        Installed,        // the archive was downloaded and unpacked
    };

    // With the default options.
    explicit DevServerInstaller(DevServerPaths paths = DevServerPaths::ForProfile());
    DevServerInstaller(DevServerPaths paths, Options options);

    const DevServerPaths& Paths() const { return m_paths; }

    // Something exists at the library folder's path and "cdn.txt" is a file: the cache is
    // prepared. Without it a start must not begin.
    bool CacheReady() const;
    // Both executables exist; a half or interrupted installation never counts.
    bool IsInstalled() const;

    // The whole preparation, in this order: read "cdn.txt"; when the installation is
    // present, stop there; else report the status "Downloading dev server res...", read
    // the digest file, download the archive under a new address and install it.
    QCoro::Task<Preparation> PrepareAsync(std::function<void(const QString& status)> onStatus = {}) const;

    // The text of "cdn.txt" in UTF-8, without surrounding blanks and line ends. Fails when
    // the file cannot be read or holds nothing else.
    QCoro::Task<QString> ReadCdnAsync() const;
    // The 32 bytes of the digest file's 64 hexadecimal digits (blanks and line ends around
    // them allowed); nothing when there is no digest file. Fails when it holds anything else.
    QCoro::Task<std::optional<QByteArray>> ReadDigestAsync() const;

    // cdn + "/dev.zip?" + ticks: the ticks (100 ns since the year 1, local time) make
    // every address unique.
    static QString DownloadAddress(const QString& cdn, qint64 ticks);
    // The cache's file for an address: the SHA-256 of its UTF-8 bytes in lower-case
    // hexadecimal, and ".zip".
    QString ArchivePathFor(const QString& address) const;

    // Streams the answer to a GET of address into archivePath. The file appears only
    // complete: a failure (no answer within HeadersTimeoutMs, a body that pauses longer
    // than StallTimeoutMs, a status outside 200-299, a body cut short, a disk error, a
    // digest mismatch) leaves no file, nor does a kill. With expectedSha256 the body must
    // have that SHA-256.
    QCoro::Task<> DownloadAsync(QString address, QString archivePath, std::optional<QByteArray> expectedSha256) const;

    // Unpacks the archive, whose entries must all lie in its top folder "dev", beside the
    // content folder's "dev" and moves it into place only when complete. A name that is
    // absolute or holds "..", a backslash or a drive, a symbolic link, an entry outside
    // "dev" or a missing executable refuses the archive with nothing written outside the
    // temporary folder. The libraries of the fresh tree (and no other file) move into the
    // library folder, replacing files of the same name; then a previous "dev" is replaced.
    QCoro::Task<> InstallAsync(QString archivePath) const;

    // Deletes the content folder's "dev" and everything in it (a symbolic link there is
    // removed, not followed); nothing else. It first moves "dev" aside, so a failure
    // leaves either the whole installation or none.
    void Clear() const;
    QCoro::Task<> ClearAsync() const;

private:
    DevServerPaths m_paths;
    Options m_options;
};

} // namespace Ferolin::Kavendrel::Services
