#pragma once

#include <QtGlobal>

#include <chrono>

namespace Ferolin::Kavendrel::Services {

// How long each bridge command may run: the one place where the limits are set. A
// command still running at its limit is ended and counts as failed, since a bridge
// aimed at a headset that was unplugged prints "- waiting for device -" and never ends.
// The limits are generous: they end a command that hangs, they do not time a slow one.
// A deployer takes these defaults; AdbDeviceDeployer::SetTimeLimits changes them.
struct AdbTimeLimits {
    // "devices -l". The first listing after the computer starts also starts the bridge's
    // daemon, which takes a few seconds.
    std::chrono::milliseconds Listing = std::chrono::seconds(20);
    // What the headset poll and the package listing ask a headset: "ip addr",
    // "pm list packages", "dumpsys package".
    std::chrono::milliseconds Query = std::chrono::seconds(10);
    // The deployment's short commands: folders, uninstall, permissions, the home
    // application; and a command run by its arguments.
    std::chrono::milliseconds Command = std::chrono::seconds(30);
    // A push, and the installation of a package file: this, plus the file's size at
    // TransferBytesPerSecond.
    std::chrono::milliseconds TransferBase = std::chrono::minutes(1);
    // About an eighth of what USB 2 moves (35 MB/s), so that a slow hub or cable, a busy
    // headset or wireless debugging still finish.
    qint64 TransferBytesPerSecond = 4'000'000;
    // A line of the command file, or a command written as text: it may be anything, a
    // streaming command too.
    std::chrono::milliseconds CommandFileLine = std::chrono::minutes(10);

    // The limit of a push or an installation of a file of this size.
    std::chrono::milliseconds Transfer(qint64 bytes) const
    {
        if (TransferBytesPerSecond <= 0 || bytes <= 0)
            return TransferBase;
        return TransferBase + std::chrono::milliseconds(bytes * 1000 / TransferBytesPerSecond);
    }
};

} // namespace Ferolin::Kavendrel::Services
