/*
 * Turns a message, optional title and optional type into a call on the window's notification
 * manager. Text with neither type nor title goes through as a plain string; anything else becomes
 * a Notification whose gaps are filled first. The manager is not owned here.
 */
#include "Ferolin.Kavendrel/Services/NotificationMessageService.h"

#include <stdexcept>

namespace Ferolin::Kavendrel::Services {

using Controls::Notification;

NotificationMessageService::NotificationMessageService(Controls::WindowNotificationManager* notificationManager)
    : m_manager(notificationManager)
{
    // Rejecting null here means that a null m_manager in ShowMessage can only be a manager
    // destroyed since.
    if (!notificationManager)
        throw std::invalid_argument("notificationManager");
}

QString NotificationMessageService::TypeName(NotificationType type)
{
    // Information leaves the switch for the final return, which also serves a value outside the
    // enumerators.
    switch (type) {
    case NotificationType::Success:
        return QStringLiteral("Success");
    case NotificationType::Warning:
        return QStringLiteral("Warning");
    case NotificationType::Error:
        return QStringLiteral("Error");
    case NotificationType::Information:
        break;
    }
    return QStringLiteral("Information");
}

void NotificationMessageService::ShowMessage(const QString& message, const QString& title,
    std::optional<NotificationType> type)
{
    // QPointer turns null by itself when the manager is destroyed, so a late message is dropped
    // instead of reaching a dangling pointer.
    if (!m_manager)
        return;
    if (!type && title.isEmpty()) {
        m_manager->Show(message);
        return;
    }
    Notification notification;
    notification.Type = type.value_or(NotificationType::Information);
    // Uses the type settled one line earlier: Warning without a title is headed "Warning", while a
    // title without a type keeps its text and looks like Information.
    notification.Title = title.isEmpty() ? TypeName(notification.Type) : title;
    notification.Message = message;
    notification.Expiration = std::chrono::seconds(5);
    m_manager->Show(notification);
}

} // namespace Ferolin::Kavendrel::Services
