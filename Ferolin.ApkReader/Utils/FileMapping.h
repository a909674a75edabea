#pragma once

#include <QtGlobal>

#include <memory>

namespace Ferolin::ApkReader::Utils {

// A file mapped read-only into memory, so that a large archive is read without copying it.
// Another program may cut the file short or write into it while it is mapped. A page that is
// cut off would end the process with SIGBUS; a handler that knows every live mapping puts
// zeros in its place instead and marks the mapping torn, and Changed() tells the reader to
// discard what it read. Faults anywhere else go on to the handler that was there before.
// Unix only. Safe to read from several threads; the handler serves them all.
class FileMapping {
public:
    // Maps the file open under descriptor fd (which the mapping duplicates, so the caller
    // may close its own); nothing when it cannot be mapped (empty, a pipe, a file system
    // without mappings, too many mappings at once, not Unix): the caller reads it another way.
    static std::shared_ptr<FileMapping> Map(int fd);

    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    const char* Data() const { return m_data; }
    qint64 Size() const { return m_size; }

    // True once a page was lost: the file was cut short or a page could not be read. What
    // was read from the mapping since it was mapped may hold zeros. One atomic load.
    bool Torn() const;
    // Torn, or the file's size or modification time differ from when it was mapped: what
    // was read from the mapping may mix old and new bytes. One system call. A write that
    // keeps the size and falls in the same tick of a coarse file-system clock as the
    // mapping goes unseen; systems with fine-grained timestamps leave no such gap.
    bool Changed() const;
    // Gives back the pages read so far, which otherwise count as this process's memory
    // until it unmaps the file; the bytes stay readable and are mapped again when read.
    void Release() const;

private:
    FileMapping() = default;

    const char* m_data = nullptr;
    qint64 m_size = 0;
    int m_fd = -1;
    int m_slot = -1;
    qint64 m_mtimeSec = 0;
    qint64 m_mtimeNsec = 0;
};

} // namespace Ferolin::ApkReader::Utils
