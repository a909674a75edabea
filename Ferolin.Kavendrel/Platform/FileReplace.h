#pragma once

#include <QFile>
#include <QString>

namespace Ferolin::Kavendrel::Platform {

// The steps of replacing a file as a whole that each system does its own way. Each gives
// false with the system's reason in error.

// Forces what was written through the open file onto the storage device, so a power cut
// after the rename cannot leave the new name on bytes that never reached the disk.
bool SyncFile(QFile& file, QString* error);

// Puts source in target's place in one step, replacing a file already there.
bool ReplaceFile(const QString& source, const QString& target, QString* error);

// Forces a folder's entries (a rename just made in it) onto the storage device. Best
// effort: the rename has happened either way, so a failure here is no failed write.
void SyncFolder(const QString& folder);

} // namespace Ferolin::Kavendrel::Platform
