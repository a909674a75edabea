#pragma once

#include "Ferolin.Kavendrel/Json/JsonSerializerOptions.h"
#include "Ferolin.Kavendrel/Services/IDevHttpService.h"
#include "Ferolin.Kavendrel/Services/IStatusText.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>

#include <memory>

namespace Ferolin::Kavendrel::Services {

// The client of the back-end services. The addresses and the development switch are read
// from the settings at every call; one network manager serves every request, which must be
// made on the thread that built the service.
class DevHttpService : public IDevHttpService {
public:
    static constexpr int DefaultTimeoutMs = 3000;
    // Answers and images larger than this fail instead of filling memory.
    static constexpr qint64 MaxBodyBytes = 64LL * 1024 * 1024;

    // status: where "Can't contact server." goes; none writes it nowhere (the headless mode).
    explicit DevHttpService(int timeoutMs = DefaultTimeoutMs, std::shared_ptr<IStatusText> status = nullptr);
    ~DevHttpService() override;

    // The development server while the switch is on, else the content-and-device service.
    static QString GetBaseHost();

    QCoro::Task<bool> UpdateContentAsync() override;
    QCoro::Task<std::optional<QString>> GetMapAliveAsync() override;
    QCoro::Task<std::optional<QStringList>> ListAllOnlineDevicesAsync() override;
    QCoro::Task<bool> StopExperienceAsync(int deviceId, bool turnOff) override;
    QCoro::Task<std::pair<int, std::optional<QStringList>>> CreateTeamAsync(Models::Team team) override;
    QCoro::Task<bool> BindUserAsync(int teamId, int userId, int deviceId) override;
    QCoro::Task<bool> StartExperienceAsync(Message::Http::TeamStartExperienceRequestMessage request) override;
    QCoro::Task<int> RegisterDeviceAsync(QString mac, QString brand, bool quiet) override;

    struct Answer {
        int Status = 0;
        QByteArray Body;
        bool Success() const { return Status >= 200 && Status <= 299; }
    };
    // How long the time limit runs: to the end of the body, or until the headers are in.
    enum class Deadline { WholeExchange, Headers };

private:
    QCoro::Task<Answer> send(QByteArray verb, QString address, QByteArray body, Deadline deadline);
    QCoro::Task<Answer> get(QString address, Deadline deadline = Deadline::WholeExchange);
    QCoro::Task<Answer> post(QString address, QByteArray body);
    QCoro::Task<bool> updateContent();
    void reportCantContact();

    std::unique_ptr<QNetworkAccessManager> m_network;
    JsonSerializerOptions m_options;
    int m_timeoutMs;
    std::shared_ptr<IStatusText> m_status;
};

} // namespace Ferolin::Kavendrel::Services
