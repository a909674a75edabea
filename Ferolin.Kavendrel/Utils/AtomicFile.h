#pragma once

#include <QByteArrayView>
#include <QString>

namespace Ferolin::Kavendrel::Utils {

// Replaces a file the program owns as a whole: the bytes go to a temporary copy beside
// it, every write checked, are forced to the disk, and the copy is then renamed over the
// target. A full disk, a size limit, a crash or a kill leaves the old file or the new one,
// never a torn one; a failed write leaves the old file as it was and no copy behind.
//
// The copy is named "<target>.~kv.<host>.<process id>.<n>.tmp" after the process that
// writes it. Each write first removes the copies in its folder whose writer no longer
// runs (a save killed part-way); a copy that another process or thread is writing, or
// one made on another machine, is left alone. Safe from any thread.
class AtomicFile {
public:
    // Writes bytes as the whole file at path, whose folder must exist. On failure gives
    // false and, when error is given, the system's reason ("No space left on device").
    static bool TryWrite(const QString& path, QByteArrayView bytes, QString* error = nullptr);
    // As TryWrite; a failure throws std::runtime_error "Cannot write '<path>': <reason>".
    static void Write(const QString& path, QByteArrayView bytes);

    // The name of the sequence-th copy of fileName that process processId of this machine
    // writes.
    static QString TemporaryName(const QString& fileName, qint64 processId, quint64 sequence);
    // True when fileName has the form of a temporary copy; no such file is ever written
    // as a target, so the cleanup can never take one for a copy.
    static bool IsTemporaryName(const QString& fileName);
    // Removes the temporary copies in folder that writers which no longer run left
    // behind. Every write does this for its own folder; failures are ignored.
    static void RemoveStaleTemporaries(const QString& folder);
};

} // namespace Ferolin::Kavendrel::Utils
