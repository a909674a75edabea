#pragma once

#include "Ferolin.Kavendrel/Models/Team.h"
#include "Ferolin.Message/Http/TeamStartExperienceRequestMessage.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace Ferolin::Kavendrel::Services {

// The back-end client. Every operation is a task started on the calling thread; which
// failures give 0, no value or false and which propagate is fixed per operation.
// Arguments are taken by value: a task outlives the caller's temporaries.
class IDevHttpService {
public:
    virtual ~IDevHttpService() = default;

    // Downloads the catalogue and its images and rebuilds the stored content list.
    virtual QCoro::Task<bool> UpdateContentAsync() = 0;
    // The server's liveness text; nothing on any failure.
    virtual QCoro::Task<std::optional<QString>> GetMapAliveAsync() = 0;
    // "key,status" per online headset; nothing on any failure.
    virtual QCoro::Task<std::optional<QStringList>> ListAllOnlineDevicesAsync() = 0;
    virtual QCoro::Task<bool> StopExperienceAsync(int deviceId, bool turnOff) = 0;
    // The new team's id and "userId:name" per user; (0, nothing) when refused.
    virtual QCoro::Task<std::pair<int, std::optional<QStringList>>> CreateTeamAsync(Models::Team team) = 0;
    virtual QCoro::Task<bool> BindUserAsync(int teamId, int userId, int deviceId) = 0;
    virtual QCoro::Task<bool> StartExperienceAsync(Message::Http::TeamStartExperienceRequestMessage request) = 0;
    // The registered id, 0 when the headset was not registered.
    virtual QCoro::Task<int> RegisterDeviceAsync(QString mac, QString brand, bool quiet) = 0;
};

} // namespace Ferolin::Kavendrel::Services
