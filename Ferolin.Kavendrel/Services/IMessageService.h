#pragma once

#include "Ferolin.Kavendrel/Services/NotificationType.h"

#include <QString>

#include <optional>

namespace Ferolin::Kavendrel::Services {

// Tells the operator something in a short in-window notification.
class IMessageService {
public:
    virtual ~IMessageService() = default;

    // Returns at once; nothing is reported back. With neither a type nor a title the text
    // is shown bare, with the notification host's defaults.
    virtual void ShowMessage(const QString& message, const QString& title = {},
        std::optional<NotificationType> type = std::nullopt)
        = 0;
};

} // namespace Ferolin::Kavendrel::Services
