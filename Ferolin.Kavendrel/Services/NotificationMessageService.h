#pragma once

#include "Ferolin.Kavendrel/Controls/WindowNotificationManager.h"
#include "Ferolin.Kavendrel/Services/IMessageService.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QPointer>

namespace Ferolin::Kavendrel::Services {

// The message service of the window: every message becomes a notification of the
// window's notification manager, expiring after 5 seconds.
class NotificationMessageService : public IMessageService {
public:
    // Throws std::invalid_argument naming "notificationManager" when there is none.
    explicit NotificationMessageService(Controls::WindowNotificationManager* notificationManager);

    void ShowMessage(const QString& message, const QString& title = {},
        std::optional<NotificationType> type = std::nullopt) override;

    static QString TypeName(NotificationType type);

private:
    // The manager belongs to the window; once the window is gone messages go nowhere.
    QPointer<Controls::WindowNotificationManager> m_manager;
};

} // namespace Ferolin::Kavendrel::Services
