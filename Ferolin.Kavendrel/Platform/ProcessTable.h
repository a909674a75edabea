#pragma once

#include <QList>
#include <QString>

namespace Ferolin::Kavendrel::Platform {

// One running process as the system's process table shows it.
struct ProcessEntry {
    qint64 Id = 0;
    QString ExecutablePath; // absolute, as the system resolved it when the process started
    bool OwnedByCurrentUser = false;
};

// The processes of this computer, and stopping one of them. Tests hand in their own table
// to see which processes a stop by name picks.
class IProcessTable {
public:
    virtual ~IProcessTable() = default;

    // Every process whose executable this program may read; others are left out, as they
    // cannot be this user's. Throws std::runtime_error when the table cannot be read.
    virtual QList<ProcessEntry> List() const = 0;

    // Stops the process politely (a close request on Windows, SIGTERM elsewhere) and waits
    // up to politeMs for it to end; then kills it with its child processes and waits up to
    // forceMs. Does nothing when the entry's process has ended or its id now names another
    // executable or user. Never throws.
    virtual void SafeKill(const ProcessEntry& process, int politeMs, int forceMs) = 0;
};

// The table of the running system.
IProcessTable& SystemProcessTable();

} // namespace Ferolin::Kavendrel::Platform
