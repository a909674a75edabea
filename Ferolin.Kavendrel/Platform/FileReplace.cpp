/*
 * Forces a file's bytes to disk and moves it over another, with one set of functions for Windows
 * and one for POSIX systems. For a crash to leave either the old or the new content, call SyncFile
 * on the new file, then ReplaceFile, then SyncFolder on its folder.
 */
#include "Ferolin.Kavendrel/Platform/FileReplace.h"

#include <QDir>

#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Ferolin::Kavendrel::Platform {
namespace {

// Returns false every time, so a caller can report and return in one statement; error may be null.
bool fail(QString* error, int code, const std::error_category& category)
{
    if (error)
        *error = QString::fromStdString(category.message(code));
    return false;
}

} // namespace

#ifdef _WIN32

bool SyncFile(QFile& file, QString* error)
{
    const int fd = file.handle();
    // A file that isn't open has the handle -1, which must not reach _get_osfhandle.
    if (fd < 0)
        return fail(error, ERROR_INVALID_HANDLE, std::system_category());
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return fail(error, ERROR_INVALID_HANDLE, std::system_category());
    if (!FlushFileBuffers(handle))
        return fail(error, static_cast<int>(GetLastError()), std::system_category());
    return true;
}

bool ReplaceFile(const QString& source, const QString& target, QString* error)
{
    const QString from = QDir::toNativeSeparators(source);
    const QString to = QDir::toNativeSeparators(target);
    // Without the replace flag, an existing target would make the move fail.
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(error, static_cast<int>(GetLastError()), std::system_category());
    return true;
}

// MOVEFILE_WRITE_THROUGH has made the rename durable already.
void SyncFolder(const QString&) {}

#else

bool SyncFile(QFile& file, QString* error)
{
    // This covers only bytes already handed to the system; what QFile still buffers needs a flush
    // first.
    if (::fsync(file.handle()) != 0)
        return fail(error, errno, std::generic_category());
    return true;
}

bool ReplaceFile(const QString& source, const QString& target, QString* error)
{
    // rename can't cross file systems, so source and target must share one.
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(error, errno, std::generic_category());
    return true;
}

void SyncFolder(const QString& folder)
{
    // The rename lives in the folder's own data, which needs its own fsync. Failures go
    // unreported, as the replacement has already happened.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

#endif

} // namespace Ferolin::Kavendrel::Platform
