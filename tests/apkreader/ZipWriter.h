#pragma once

// Writes ZIP archives in memory with libzip, for archives no packaging tool would write:
// odd entry names, missing entries, corrupted bytes.

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

#include <zip.h>

namespace ApkTest {

// Unix modes as a Unix zip records them.
constexpr unsigned ExecutableMode = 0100755;
constexpr unsigned PlainMode = 0100644;
constexpr unsigned SymbolicLinkMode = 0120777;

struct ZipItem {
    QString name;
    QByteArray data;
    bool store = false; // else deflated
    // Unix file type and permissions (st_mode) to record, as a Unix zip does; 0 records none.
    // A symbolic link is the mode 0120777 with its target as data.
    unsigned unixMode = 0;
};

inline QByteArray MakeZip(const QList<ZipItem>& items)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create an archive");
    for (const ZipItem& item : items) {
        zip_source_t* source = zip_source_buffer(archive, item.data.constData(), zip_uint64_t(item.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, item.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error(zip_strerror(archive));
        zip_set_file_compression(archive, zip_uint64_t(index), item.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(archive, zip_uint64_t(index), 315532800, 0); // 1980-01-01, so the bytes repeat
        if (item.unixMode != 0)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(item.unixMode) << 16);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write the archive");

    QByteArray bytes;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    bytes.resize(qsizetype(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, bytes.data(), zip_uint64_t(bytes.size()));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

} // namespace ApkTest
