/*
 * Reads the Unix mode of each ZIP entry through libzip and answers two questions about it. Read
 * copies names and modes into plain Entry values before it closes the archive, so the predicates
 * need no open archive. Both predicates require HasMode, because a Mode of 0 alone does not tell
 * whether Unix attributes were found.
 */
#include "Ferolin.Kavendrel/Utils/ZipEntryModes.h"

#include <QFile>

#include <stdexcept>

#include <zip.h>

namespace Ferolin::Kavendrel::Utils {
namespace {
constexpr quint32 TypeMask = 0170000;
constexpr quint32 SymbolicLink = 0120000;
constexpr quint32 RegularFile = 0100000;
constexpr quint32 AnyExecute = 0111;
}

QList<ZipEntryModes::Entry> ZipEntryModes::Read(const QString& archivePath)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw std::runtime_error(QStringLiteral("The archive '%1' cannot be opened: %2").arg(archivePath, why).toStdString());
    }
    QList<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        Entry entry;
        if (const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            entry.Name = QString::fromUtf8(name);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX) {
            entry.HasMode = true;
            // The upper 16 bits are st_mode: 0x81ED0000 gives 0x81ED, octal 0100755.
            entry.Mode = attributes >> 16;
        }
        entries.append(entry);
    }
    zip_discard(archive);
    return entries;
}

bool ZipEntryModes::IsSymbolicLink(const Entry& entry)
{
    // The whole type field is compared, because types share bits: 0100000 is also set in 0120000.
    return entry.HasMode && (entry.Mode & TypeMask) == SymbolicLink;
}

bool ZipEntryModes::IsExecutable(const Entry& entry)
{
    // Some tools write permission bits without a file type.
    const quint32 type = entry.Mode & TypeMask;
    // A directory's 0040755 has execute bits too, but its type excludes it.
    return entry.HasMode && (type == RegularFile || type == 0) && (entry.Mode & AnyExecute) != 0;
}

} // namespace Ferolin::Kavendrel::Utils
