#pragma once

#include "Ferolin.Kavendrel/Services/IDevHttpService.h"
#include "tests/support/ui/ScriptedCall.h"

#include <QList>

#include <tuple>
#include <utility>

namespace KavendrelTest {

// The back-end client as the view models see it, scripted call by call. Operations a
// test does not script answer as a refusing server would.
class FakeDevHttpService : public Ferolin::Kavendrel::Services::IDevHttpService {
public:
    ScriptedCall<std::optional<QString>> Alive;
    ScriptedCall<std::optional<QStringList>> Online;
    ScriptedCall<bool> Stop;
    // Answers false at once unless a test scripts it.
    ScriptedCall<bool> Update;
    QList<std::pair<int, bool>> StopRequests;
    // Team creation, bind and start refuse at once unless a test scripts them.
    ScriptedCall<std::pair<int, std::optional<QStringList>>> Team { std::pair<int, std::optional<QStringList>> { 0, {} } };
    QList<Ferolin::Kavendrel::Models::Team> TeamRequests;
    ScriptedCall<bool> Bind { false };
    QList<std::tuple<int, int, int>> BindRequests;
    ScriptedCall<bool> Start { false };
    QList<Ferolin::Message::Http::TeamStartExperienceRequestMessage> StartRequests;

    FakeDevHttpService() { Update.AutoReply = false; }

    QCoro::Task<bool> UpdateContentAsync() override { return Update.Take(); }
    QCoro::Task<std::optional<QString>> GetMapAliveAsync() override { return Alive.Take(); }
    QCoro::Task<std::optional<QStringList>> ListAllOnlineDevicesAsync() override { return Online.Take(); }
    QCoro::Task<bool> StopExperienceAsync(int deviceId, bool turnOff) override
    {
        StopRequests.append({ deviceId, turnOff });
        return Stop.Take();
    }
    QCoro::Task<std::pair<int, std::optional<QStringList>>> CreateTeamAsync(Ferolin::Kavendrel::Models::Team team) override
    {
        TeamRequests.append(team);
        return Team.Take();
    }
    QCoro::Task<bool> BindUserAsync(int teamId, int userId, int deviceId) override
    {
        BindRequests.append({ teamId, userId, deviceId });
        return Bind.Take();
    }
    QCoro::Task<bool> StartExperienceAsync(Ferolin::Message::Http::TeamStartExperienceRequestMessage request) override
    {
        StartRequests.append(request);
        return Start.Take();
    }
    QCoro::Task<int> RegisterDeviceAsync(QString, QString, bool) override { co_return 0; }
};

} // namespace KavendrelTest
