#pragma once

#include "Ferolin.ApkReader/Utils/ZipBytes.h"
#include "Ferolin.ApkReader/Utils/ZipEntry.h"
#include "Ferolin.ApkReader/Utils/ZipException.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;

namespace Ferolin::ApkReader::Utils {

// A ZIP archive opened for reading, over libzip. Entries are read whole into memory up to
// a size limit, with their CRC checked; ExtractTo writes them below a folder and refuses
// any entry whose name would land outside it. Every failure is a ZipException. One thread
// at a time; archives on several threads at once are independent.
//
// An archive file is mapped into memory where the system allows (FileMapping), and ReadView
// hands a stored entry out as a view of the mapping instead of a copy. Another program may
// cut the file short or rewrite it meanwhile: a read then fails with "changed while it was
// read", never a crash, and CheckUnchanged tells whether bytes read earlier still hold.
class ZipArchive {
public:
    static constexpr qint64 DefaultMaxEntrySize = 256ll * 1024 * 1024;
    static constexpr qint64 DefaultMaxExtractSize = 4ll * 1024 * 1024 * 1024;

    static ZipArchive OpenFile(const QString& path);
    static ZipArchive OpenBytes(const QByteArray& data);
    // The device must be open, readable and seekable, and outlive the archive.
    static ZipArchive OpenDevice(QIODevice& device);

    ZipArchive(ZipArchive&& other) noexcept;
    ZipArchive& operator=(ZipArchive&& other) noexcept;
    ~ZipArchive();

    qint64 EntryCount() const;
    QString EntryName(qint64 index) const;
    // The same name in UTF-8, valid while the archive lives; for walks over many entries.
    QByteArrayView EntryNameUtf8(qint64 index) const;
    ZipEntry Entry(qint64 index) const;
    // In archive order.
    QList<ZipEntry> Entries() const;
    // The index of the entry with exactly this name.
    std::optional<qint64> IndexOf(const QString& name) const;

    // The inflated bytes of one entry; fails when it is larger than maxSize, damaged
    // (CRC or size mismatch) or encrypted.
    QByteArray Read(qint64 index, qint64 maxSize = DefaultMaxEntrySize);
    QByteArray Read(const QString& name, qint64 maxSize = DefaultMaxEntrySize);
    // The same bytes, checked the same way, but a stored entry of a mapped archive file is
    // a view of the mapping: no copy, and nothing to allocate and clear.
    ZipBytes ReadView(qint64 index, qint64 maxSize = DefaultMaxEntrySize);
    // Fails when the archive file was cut short, could not be read or was written to since
    // it was opened: bytes read from it, views above all, may then mix old and new. Call it
    // after using views; an archive in memory or in a device never fails it.
    void CheckUnchanged() const;

    // Writes every entry below folder, creating folders as needed. Every name is checked
    // before anything is written: a name that is absolute, holds "..", a backslash or a
    // colon (a drive letter) is refused, and nothing is extracted.
    void ExtractTo(const QString& folder, qint64 maxEntrySize = DefaultMaxExtractSize);
    // Fails with the reason when the entry name could land outside the target folder.
    static void CheckEntryName(const QString& name);

private:
    struct Impl;
    explicit ZipArchive(std::unique_ptr<Impl> impl);
    // Reads the mapped file of impl, or device. path names the archive file in messages;
    // empty for a device.
    static ZipArchive openSource(std::unique_ptr<Impl> impl, QIODevice* device, const QString& path);
    void extractEntries(const QString& folder, qint64 maxEntrySize);
    std::unique_ptr<Impl> d;
};

} // namespace Ferolin::ApkReader::Utils
