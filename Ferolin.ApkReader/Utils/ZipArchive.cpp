/*
 * Opens a ZIP archive through libzip from a file, from bytes in memory or from a seekable device,
 * lists and reads its entries and extracts them to a folder. Files and devices reach libzip
 * through one source callback, which copies from a mapping or reads a QIODevice; bytes use
 * libzip's own buffer source. A read fetches the entry's metadata, tries to check a stored entry
 * in place in the mapping, and otherwise copies it through libzip. The libzip handle and the
 * source's position are shared by these calls, so one archive must not be used from two threads at
 * once.
 */
#include "Ferolin.ApkReader/Utils/ZipArchive.h"

#include "Ferolin.ApkReader/Utils/Crc32.h"
#include "Ferolin.ApkReader/Utils/FileMapping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace Ferolin::ApkReader::Utils {

namespace {

// The text belongs to the error object, so it is copied here; callers must fetch it before
// zip_error_fini.
QString errorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// path is empty for an archive in memory or in a device.
ZipException openFailure(const QString& path, const QString& why)
{
    return ZipException(path.isEmpty() ? QStringLiteral("The archive cannot be opened: %1").arg(why)
                                        : QStringLiteral("The archive '%1' cannot be opened: %2").arg(path, why));
}

// Reads a mapped archive file or a QIODevice for libzip. Where the latest read began tells
// where libzip found the data of an entry.
struct ArchiveSource {
    // Only one of device and mapping is used, and a mapping takes precedence. Neither is owned
    // here: Impl or the caller keeps it alive for as long as libzip may call back.
    QIODevice* device = nullptr;
    const FileMapping* mapping = nullptr;
    qint64 position = 0; // in the mapping
    // Kept between calls, because libzip learns only of a -1 at first and fetches the reason later
    // with ZIP_SOURCE_ERROR.
    zip_error_t error;
    // -1 until a read happens; ReadMapped resets it to learn where one particular read began.
    qint64 lastReadAt = -1;

    qint64 size() const { return mapping ? mapping->Size() : device->size(); }
    qint64 pos() const { return mapping ? position : device->pos(); }
    bool seek(qint64 to)
    {
        if (!mapping)
            return device->seek(to);
        // Accepts any position; read() returns nothing at or beyond the end.
        position = to;
        return true;
    }

    zip_int64_t read(char* data, zip_uint64_t length)
    {
        // Noted before the read, which moves the position on.
        lastReadAt = pos();
        if (!mapping) {
            const qint64 n = device->read(data, qint64(std::min<zip_uint64_t>(length, 1u << 30)));
            if (n < 0)
                zip_error_set(&error, ZIP_ER_READ, 0);
            return n < 0 ? -1 : n;
        }
        // At most 1 GiB per call. At or past the end n is 0 or negative; nothing is copied then
        // and 0 reports the end.
        const qint64 n = std::min<qint64>(qint64(std::min<zip_uint64_t>(length, 1u << 30)), mapping->Size() - position);
        if (n > 0)
            std::memcpy(data, mapping->Data() + position, size_t(n));
        // A page cut off meanwhile read as zeros.
        if (mapping->Torn()) {
            zip_error_set(&error, ZIP_ER_READ, EIO);
            return -1;
        }
        position += std::max<qint64>(n, 0);
        return std::max<qint64>(n, 0);
    }

    // The function libzip calls for every operation on the source. state is the ArchiveSource
    // given to zip_source_function_create, and what data and length mean depends on the command. A
    // result of -1 sends libzip to the stored error, so a failing branch has to set it first.
    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<ArchiveSource*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            if (!self->mapping
                && (!self->device->isOpen() || !self->device->isReadable() || self->device->isSequential())) {
                zip_error_set(&self->error, ZIP_ER_OPEN, 0);
                return -1;
            }
            // Each opening starts again at byte 0, wherever an earlier use left the position.
            return self->seek(0) ? 0 : (zip_error_set(&self->error, ZIP_ER_SEEK, 0), -1);
        case ZIP_SOURCE_READ:
            return self->read(static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            // Nothing is closed: the mapping or device stays ready, since libzip may open the
            // source again.
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            if (length < sizeof(*st)) {
                zip_error_set(&self->error, ZIP_ER_INVAL, 0);
                return -1;
            }
            zip_stat_init(st);
            st->size = zip_uint64_t(self->size());
            // Only the size is marked valid; libzip treats the other fields as unknown.
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_SEEK: {
            // Turns the offset and origin that libzip passes in data into an absolute position,
            // and sets the error itself when that falls outside the source.
            const zip_int64_t offset = zip_source_seek_compute_offset(zip_uint64_t(self->pos()), zip_uint64_t(self->size()),
                                                                      data, length, &self->error);
            if (offset < 0)
                return -1;
            if (!self->seek(offset)) {
                zip_error_set(&self->error, ZIP_ER_SEEK, 0);
                return -1;
            }
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return self->pos();
        case ZIP_SOURCE_FREE:
            // The state belongs to Impl::source, so it must not be deleted here as well.
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // No write command is listed, which makes the source read-only. The list ends with -1.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using FilePtr = std::unique_ptr<zip_file_t, FileCloser>;

// Closes before freeing, also when an exception leaves a read half done.
struct SourceDeleter {
    void operator()(zip_source_t* source) const
    {
        zip_source_close(source);
        zip_source_free(source);
    }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceDeleter>;

// Stored entries from this size on are checked on several threads: checking tens of
// megabytes on one thread takes longer than all the rest of a package summary.
constexpr qint64 ParallelMinimum = 8ll * 1024 * 1024;
// No piece is shorter than this, so that a thread's work outweighs the cost of starting it.
constexpr qint64 PieceMinimum = 4ll * 1024 * 1024;
constexpr unsigned MaxThreads = 4;
// An extraction gives back the mapped pages it has read each time it has written this much.
constexpr qint64 ReleaseEvery = 8ll * 1024 * 1024;

// The CRC of bytes, computed in pieces on several threads when they are long enough and then
// joined with Crc32::Combine. The calling thread takes the first piece itself.
quint32 crcOf(QByteArrayView bytes)
{
    const qint64 size = bytes.size();
    if (size < ParallelMinimum)
        return Crc32::Compute(bytes);
    // hardware_concurrency() may return 0 when the number is unknown; that counts as one thread.
    const qint64 threads = std::min<qint64>(MaxThreads, std::max(1u, std::thread::hardware_concurrency()));
    // With four threads available, 13 MiB (13,631,488 bytes) gives 3 pieces of 4,543,829 bytes,
    // and the last one takes the byte left over.
    const int pieces = int(std::clamp<qint64>(size / PieceMinimum, 1, threads));
    const qint64 pieceLength = size / pieces;
    const auto lengthOf = [&](int piece) { return piece + 1 == pieces ? size - piece * pieceLength : pieceLength; };
    std::vector<quint32> crcs(pieces, 0);
    // Each piece writes its own element of a vector that no longer grows, so no lock is needed.
    const auto checkPiece = [&](int piece) { crcs[piece] = Crc32::Compute(bytes.sliced(piece * pieceLength, lengthOf(piece))); };
    std::vector<std::thread> workers;
    for (int piece = 1; piece < pieces; ++piece) {
        try {
            workers.emplace_back(checkPiece, piece);
        } catch (const std::system_error&) {
            checkPiece(piece); // no thread to spare: this one checks the piece itself
        }
    }
    checkPiece(0);
    // All workers must be done before crcs is read and before the locals they refer to go away.
    for (std::thread& worker : workers)
        worker.join();
    quint32 crc = crcs[0];
    for (int piece = 1; piece < pieces; ++piece)
        crc = Crc32::Combine(crc, crcs[piece], lengthOf(piece));
    return crc;
}

} // namespace

// What an open archive holds. Which members are set depends on how it was opened: a file has
// mapping or owned, a device only source, and bytes only data.
struct ZipArchive::Impl {
    zip_t* archive = nullptr;
    QByteArray data; // the bytes a buffer source reads, kept alive
    std::shared_ptr<FileMapping> mapping; // the archive file that OpenFile mapped
    std::unique_ptr<QFile> owned; // the archive file that OpenFile could not map
    std::unique_ptr<ArchiveSource> source;
    QString path; // of the archive file, for messages

    // The archive goes first, because discarding it still calls into source. The mapping, file and
    // bytes behind it are destroyed only after this body, when nothing reads them any more.
    ~Impl()
    {
        if (archive)
            zip_discard(archive);
        if (source)
            zip_error_fini(&source->error);
    }

    ZipException ChangedFailure() const
    {
        return ZipException(QStringLiteral("The archive '%1' was changed or cut short while it was read.").arg(path));
    }

    // Runs a read of the archive. When it fails and the mapped file changed meanwhile, that
    // is the failure, whatever libzip or a check made of the bytes it saw.
    template <typename F>
    auto Guarded(F&& read) const -> decltype(read())
    {
        try {
            return read();
        } catch (const ZipException&) {
            if (mapping && mapping->Changed())
                throw ChangedFailure();
            throw;
        }
    }

    zip_stat_t Stat(qint64 index) const
    {
        // The name in the result is UTF-8, converted by libzip from the encoding it guesses, and
        // points into the archive's own memory. A negative index is refused before the cast would
        // turn it into a huge one.
        zip_stat_t st;
        zip_stat_init(&st);
        if (index < 0 || zip_stat_index(archive, zip_uint64_t(index), ZIP_FL_ENC_GUESS, &st) != 0)
            throw ZipException(QStringLiteral("The archive has no entry %1.").arg(index));
        return st;
    }

    // Opens an entry for reading through libzip after refusing encrypted entries and those longer
    // than maxSize. The size is checked before anything is inflated, so callers may allocate
    // st.size bytes once this has returned.
    FilePtr OpenEntry(qint64 index, const zip_stat_t& st, qint64 maxSize) const
    {
        const QString name = QString::fromUtf8(st.name);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw ZipException(QStringLiteral("The archive entry '%1' is encrypted.").arg(name));
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(maxSize))
            throw ZipException(QStringLiteral("The archive entry '%1' is %2 bytes long, more than the limit of %3 bytes.")
                                   .arg(name)
                                   .arg(st.size)
                                   .arg(maxSize));
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!file)
            throw ZipException(QStringLiteral("The archive entry '%1' cannot be opened: %2")
                                   .arg(name, QString::fromUtf8(zip_strerror(archive))));
        return FilePtr(file);
    }

    static bool IsStored(const zip_stat_t& st)
    {
        // The CRC and compressed size have to be known, since the callers compare against both.
        return st.comp_method == ZIP_CM_STORE && (st.valid & ZIP_STAT_CRC) && (st.valid & ZIP_STAT_COMP_SIZE);
    }

    static void CheckStoredSize(const zip_stat_t& st)
    {
        if (st.comp_size != st.size)
            throw ZipException(QStringLiteral("The archive entry '%1' is damaged: its stored size does not match its size.")
                                   .arg(QString::fromUtf8(st.name)));
    }

    // A stored entry of a mapped file, checked in place: libzip still finds the entry, whose
    // data begins where libzip reads its first byte. Nothing when the entry is not read this
    // way or libzip cannot find its data within the file; the ordinary path then reads it
    // and names what is wrong.
    std::optional<QByteArrayView> ReadMapped(qint64 index, const zip_stat_t& st, qint64 maxSize) const
    {
        // An empty entry has no first byte to locate, so it takes the ordinary path.
        if (!mapping || !IsStored(st) || st.size == 0)
            return std::nullopt;
        // The view covers st.size bytes of the file itself, which is right only if the entry takes
        // up exactly that many.
        CheckStoredSize(st);
        OpenEntry(index, st, maxSize); // checks encryption and the size limit
        // Asks for a range of one byte, which is enough to make libzip go to the start of the
        // data.
        const SourcePtr first(zip_source_zip(archive, archive, zip_uint64_t(index), 0, 0, 1));
        if (!first || zip_source_open(first.get()) < 0)
            return std::nullopt;
        char firstByte = 0;
        // Reset after opening, which may itself read from the source; what is recorded next comes
        // from the one-byte read alone.
        source->lastReadAt = -1;
        if (zip_source_read(first.get(), &firstByte, 1) != 1)
            return std::nullopt;
        const qint64 start = source->lastReadAt;
        const qint64 size = qint64(st.size);
        // Written as a subtraction so that start + size cannot overflow; an entry longer than the
        // file makes the right side negative and is turned away too. Comparing the byte confirms
        // that the position is the one libzip read from.
        if (start < 0 || start > mapping->Size() - size || mapping->Data()[start] != firstByte)
            return std::nullopt;
        const QByteArrayView view(mapping->Data() + start, qsizetype(size));
        const quint32 crc = crcOf(view);
        // Asked after the whole view has been read, so a page lost during the check is noticed and
        // reported as a change, not as damage.
        if (mapping->Torn())
            throw ChangedFailure();
        if (crc != st.crc)
            throw ZipException(QStringLiteral("The archive entry '%1' is damaged: its CRC does not match.")
                                   .arg(QString::fromUtf8(st.name)));
        return view;
    }

    // The inflated bytes of an entry in memory of their own, read through libzip.
    QByteArray ReadCopy(qint64 index, const zip_stat_t& st, qint64 maxSize) const
    {
        const QString name = QString::fromUtf8(st.name);
        const auto unreadable = [&](const QString& why) {
            return ZipException(QStringLiteral("The archive entry '%1' cannot be read: %2").arg(name, why));
        };
        // A stored entry (a resource table of tens of megabytes, often) is read in two parts,
        // which libzip passes through without its own CRC, and checked here several times faster.
        const bool stored = IsStored(st) && st.size >= 2;
        if (stored)
            CheckStoredSize(st);
        FilePtr file = OpenEntry(index, st, maxSize); // checks encryption and the size limit
        // Left uninitialized because each path below either fills all of it or throws.
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);

        if (stored) {
            // For a stored entry the file was opened only for its checks; the data comes from the
            // part sources.
            file.reset();
            // Fills bytes from start for length bytes, repeating because one read may give fewer
            // than asked for.
            const auto readPart = [&](qint64 start, qint64 length) {
                const SourcePtr part(zip_source_zip(archive, archive, zip_uint64_t(index), 0, zip_uint64_t(start), length));
                if (!part)
                    throw unreadable(QString::fromUtf8(zip_strerror(archive)));
                if (zip_source_open(part.get()) < 0)
                    throw unreadable(QString::fromUtf8(zip_error_strerror(zip_source_error(part.get()))));
                qint64 done = 0;
                while (done < length) {
                    const zip_int64_t n = zip_source_read(part.get(), bytes.data() + start + done, zip_uint64_t(length - done));
                    if (n < 0)
                        throw unreadable(QString::fromUtf8(zip_error_strerror(zip_source_error(part.get()))));
                    if (n == 0)
                        throw ZipException(QStringLiteral("The archive entry '%1' is shorter than its stated size.").arg(name));
                    done += n;
                }
            };
            // Neither part covers the whole entry: 10 bytes are read as 9 and 1. That is why an
            // entry needs at least 2 bytes to come this way; with one, the first part would be
            // empty.
            readPart(0, bytes.size() - 1);
            readPart(bytes.size() - 1, 1);
            if (crcOf(bytes) != st.crc)
                throw ZipException(QStringLiteral("The archive entry '%1' is damaged: its CRC does not match.").arg(name));
            return bytes;
        }

        qint64 done = 0;
        // zip_fread may return less than asked for. For an empty entry the loop does not run and
        // only the read past the end remains.
        while (done < bytes.size()) {
            const zip_int64_t n = zip_fread(file.get(), bytes.data() + done, zip_uint64_t(bytes.size() - done));
            if (n < 0)
                throw unreadable(QString::fromUtf8(zip_file_strerror(file.get())));
            if (n == 0)
                throw ZipException(QStringLiteral("The archive entry '%1' is shorter than its stated size.").arg(name));
            done += n;
        }
        // Reading on to the end is what makes libzip compare the CRC.
        char extra;
        const zip_int64_t n = zip_fread(file.get(), &extra, 1);
        if (n < 0)
            throw unreadable(QString::fromUtf8(zip_file_strerror(file.get())));
        if (n > 0)
            throw ZipException(QStringLiteral("The archive entry '%1' is longer than its stated size.").arg(name));
        return bytes;
    }
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

// Defaulted here, after Impl is complete, because destroying the held Impl needs its full
// definition.
ZipArchive::ZipArchive(ZipArchive&& other) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept = default;
ZipArchive::~ZipArchive() = default;

// Maps the file when it can and otherwise keeps the QFile open as the device to read. Empty files
// and those that cannot seek are refused before libzip sees them.
ZipArchive ZipArchive::OpenFile(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw openFailure(path, file->errorString());
    // libzip takes an empty file for an empty archive; a real one holds at least its end record.
    if (file->size() == 0)
        throw openFailure(path, QStringLiteral("the file is empty."));
    if (file->isSequential())
        throw openFailure(path, QStringLiteral("the file cannot seek."));
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // Mapped, the archive is read without copies into buffers of libzip's or ours; a file
    // that cannot be mapped is read through the same source as a device.
    impl->mapping = FileMapping::Map(int(file->handle()));
    // The QFile closes on return; the mapping has its own duplicate of the descriptor.
    if (impl->mapping)
        return openSource(std::move(impl), nullptr, path);
    // The pointer is taken before the move; the QFile it points to then lives in impl as long as
    // the archive.
    QIODevice* device = file.get();
    impl->owned = std::move(file);
    return openSource(std::move(impl), device, path);
}

ZipArchive ZipArchive::OpenBytes(const QByteArray& data)
{
    if (data.isEmpty())
        throw ZipException(QStringLiteral("The archive cannot be opened: it is empty."));
    auto impl = std::make_unique<Impl>();
    // Sharing the QByteArray keeps the buffer alive without copying it. The 0 passed to libzip
    // below tells it not to free the memory.
    impl->data = data;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(impl->data.constData(),
                                                    zip_uint64_t(impl->data.size()), 0, &error);
    if (!source) {
        const QString text = errorText(&error);
        zip_error_fini(&error);
        throw ZipException(QStringLiteral("The archive cannot be opened: %1").arg(text));
    }
    // On success the archive takes over the source; on failure it remains ours and has to be
    // freed.
    impl->archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!impl->archive) {
        zip_source_free(source);
        const QString text = errorText(&error);
        zip_error_fini(&error);
        throw ZipException(QStringLiteral("The archive cannot be opened: %1").arg(text));
    }
    zip_error_fini(&error);
    return ZipArchive(std::move(impl));
}

// The device is not taken over: it must stay open and outlive the archive. Reading moves its
// position.
ZipArchive ZipArchive::OpenDevice(QIODevice& device)
{
    if (!device.isOpen() || !device.isReadable() || device.isSequential())
        throw ZipException(QStringLiteral("The archive cannot be opened: the device is not open for reading or cannot seek."));
    if (device.size() == 0)
        throw ZipException(QStringLiteral("The archive cannot be opened: it is empty."));
    return openSource(std::make_unique<Impl>(), &device, QString());
}

// The common end of OpenFile and OpenDevice: connects a mapping or device to libzip and opens the
// archive. With a mapping, device is null.
ZipArchive ZipArchive::openSource(std::unique_ptr<Impl> impl, QIODevice* device, const QString& path)
{
    impl->source = std::make_unique<ArchiveSource>();
    impl->source->device = device;
    impl->source->mapping = impl->mapping.get();
    zip_error_init(&impl->source->error);
    zip_error_t error;
    zip_error_init(&error);
    // libzip keeps this address as the callback's state. The ArchiveSource lives on the heap, so
    // moving impl or the ZipArchive does not move it.
    zip_source_t* source = zip_source_function_create(&ArchiveSource::Callback, impl->source.get(), &error);
    if (!source) {
        const QString text = errorText(&error);
        zip_error_fini(&error);
        throw openFailure(path, text);
    }
    impl->archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!impl->archive) {
        zip_source_free(source);
        const QString text = errorText(&error);
        zip_error_fini(&error);
        // A file altered while its directory was being read is reported as such, whatever libzip
        // made of it; Guarded covers only the later reads.
        if (impl->mapping && impl->mapping->Changed())
            throw impl->ChangedFailure();
        throw openFailure(path, text);
    }
    zip_error_fini(&error);
    return ZipArchive(std::move(impl));
}

qint64 ZipArchive::EntryCount() const
{
    return zip_get_num_entries(d->archive, 0);
}

QString ZipArchive::EntryName(qint64 index) const
{
    return QString::fromUtf8(EntryNameUtf8(index));
}

// The view points into libzip's memory and is valid only while the archive is open; EntryName
// makes a copy.
QByteArrayView ZipArchive::EntryNameUtf8(qint64 index) const
{
    const char* name = index < 0 ? nullptr : zip_get_name(d->archive, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    if (!name)
        throw ZipException(QStringLiteral("The archive has no entry %1.").arg(index));
    return QByteArrayView(name, qstrlen(name));
}

ZipEntry ZipArchive::Entry(qint64 index) const
{
    const zip_stat_t st = d->Stat(index);
    ZipEntry entry;
    entry.Name = QString::fromUtf8(st.name);
    entry.Size = qint64(st.size);
    entry.CompressedSize = qint64(st.comp_size);
    entry.Crc = st.crc;
    entry.Stored = st.comp_method == ZIP_CM_STORE;
    return entry;
}

QList<ZipEntry> ZipArchive::Entries() const
{
    QList<ZipEntry> entries;
    const qint64 count = EntryCount();
    entries.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        entries.append(Entry(i));
    return entries;
}

std::optional<qint64> ZipArchive::IndexOf(const QString& name) const
{
    // The whole name has to match, folders and letter case included.
    const zip_int64_t index = zip_name_locate(d->archive, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        return std::nullopt;
    return qint64(index);
}

// Returns bytes of its own in either case: a view into the mapping is copied, so the result does
// not depend on the archive or its file.
QByteArray ZipArchive::Read(qint64 index, qint64 maxSize)
{
    return d->Guarded([&] {
        const zip_stat_t st = d->Stat(index);
        if (const auto view = d->ReadMapped(index, st, maxSize))
            return QByteArray(view->data(), view->size());
        return d->ReadCopy(index, st, maxSize);
    });
}

QByteArray ZipArchive::Read(const QString& name, qint64 maxSize)
{
    const auto index = IndexOf(name);
    if (!index)
        throw ZipException(QStringLiteral("The archive has no entry '%1'.").arg(name));
    return Read(*index, maxSize);
}

// Like Read, but a stored entry of a mapped file is handed out in place, together with a share in
// the mapping that backs it. Other entries arrive as a copy.
ZipBytes ZipArchive::ReadView(qint64 index, qint64 maxSize)
{
    return d->Guarded([&] {
        const zip_stat_t st = d->Stat(index);
        if (const auto view = d->ReadMapped(index, st, maxSize))
            return ZipBytes(*view, d->mapping);
        return ZipBytes(d->ReadCopy(index, st, maxSize));
    });
}

// Guarded looks for a change only when a read fails. This is the check after reads that succeeded,
// above all for views that still show the live file. An archive that is not mapped passes.
void ZipArchive::CheckUnchanged() const
{
    if (d->mapping && d->mapping->Changed())
        throw d->ChangedFailure();
}

// Refuses names that could lead out of a target folder on some system, whatever system this runs
// on; backslashes and colons matter on Windows.
void ZipArchive::CheckEntryName(const QString& name)
{
    const auto refuse = [&](const char* why) {
        throw ZipException(QStringLiteral("The archive entry '%1' would be written outside the target folder (%2).")
                               .arg(name, QLatin1String(why)));
    };
    if (name.isEmpty())
        refuse("empty name");
    if (name.contains(QLatin1Char('\\')))
        refuse("backslash");
    if (name.contains(QLatin1Char(':')))
        refuse("drive letter or colon");
    if (name.startsWith(QLatin1Char('/')))
        refuse("absolute path");
    // Only a whole part equal to two dots is refused: "a/../b" fails while "a/..b" passes.
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            refuse("parent folder");
    }
}

void ZipArchive::ExtractTo(const QString& folder, qint64 maxEntrySize)
{
    d->Guarded([&] { extractEntries(folder, maxEntrySize); });
}

void ZipArchive::extractEntries(const QString& folder, qint64 maxEntrySize)
{
    // All names are checked before the first file is written, so a bad name at the end of the
    // archive leaves nothing half extracted.
    const qint64 count = EntryCount();
    for (qint64 i = 0; i < count; ++i)
        CheckEntryName(EntryName(i));

    // Absolute and cleaned, so that the prefix comparison below works on paths of the same form.
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!QDir().mkpath(root))
        throw ZipException(QStringLiteral("The folder '%1' cannot be created.").arg(root));

    qint64 read = 0; // since the mapping's pages were last given back
    for (qint64 i = 0; i < count; ++i) {
        const zip_stat_t st = d->Stat(i);
        const QString name = QString::fromUtf8(st.name);
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
        // The closing slash keeps a sibling such as "/out2" from passing for "/out"; a root of "/"
        // has it already. An entry named "." cleans to the root itself and is refused as well.
        const QString inside = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (!target.startsWith(inside))
            throw ZipException(QStringLiteral("The archive entry '%1' would be written outside the target folder.").arg(name));
        // A folder entry carries no data to write. The test uses name because cleanPath has
        // removed the slash from target.
        if (name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(target))
                throw ZipException(QStringLiteral("The folder '%1' cannot be created.").arg(target));
            continue;
        }
        // Archives need not list the folders their files lie in.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw ZipException(QStringLiteral("The folder for '%1' cannot be created.").arg(target));

        FilePtr file = d->OpenEntry(i, st, maxEntrySize);
        // Unbuffered: a buffered QSaveFile misses a write error that shows only at the final
        // flush and commits a torn file. Leaving on a failure discards the copy.
        QSaveFile out(target);
        const auto cannotWrite = [&] {
            return ZipException(QStringLiteral("The file '%1' cannot be written: %2").arg(target, out.errorString()));
        };
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw cannotWrite();
        char block[64 * 1024];
        qint64 total = 0;
        for (;;) {
            // libzip inflates as it goes and compares the CRC at the end of the entry, so damage
            // appears here as a negative result, before the commit.
            const zip_int64_t n = zip_fread(file.get(), block, sizeof block);
            if (n < 0)
                throw ZipException(QStringLiteral("The archive entry '%1' cannot be read: %2")
                                       .arg(name, QString::fromUtf8(zip_file_strerror(file.get()))));
            if (n == 0)
                break;
            total += n;
            // An archive of hundreds of megabytes read once from end to end would otherwise
            // stay resident as a whole until it is closed. A deflated entry's input is no
            // longer than its output, give or take a little.
            read += n;
            // The count runs across entries, so many small files release pages too; with full
            // blocks of 64 KiB this happens after 128 of them.
            if (d->mapping && read >= ReleaseEvery) {
                d->mapping->Release();
                read = 0;
            }
            // Tested before the block is written, so an entry never puts more than its stated size
            // on disk.
            if (total > qint64(st.size))
                throw ZipException(QStringLiteral("The archive entry '%1' is longer than its stated size.").arg(name));
            // A short write is no failure by itself; the next one gives the reason.
            for (qint64 done = 0; done < n;) {
                const qint64 written = out.write(block + done, n - done);
                if (written <= 0)
                    throw cannotWrite();
                done += written;
            }
        }
        // Reading has ended without an error, but a short entry must not be committed either.
        if (total != qint64(st.size))
            throw ZipException(QStringLiteral("The archive entry '%1' is shorter than its stated size.").arg(name));
        // Only now does the finished copy take the target's name; until then an existing file
        // there is untouched. Files committed for earlier entries stay when a later one fails.
        if (!out.commit())
            throw cannotWrite();
    }
}

} // namespace Ferolin::ApkReader::Utils
