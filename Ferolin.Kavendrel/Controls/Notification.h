#pragma once

#include "Ferolin.Kavendrel/Services/NotificationType.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QString>

#include <chrono>

namespace Ferolin::Kavendrel::Controls {

// One in-window notification. An empty title shows the text alone.
struct Notification {
    QString Title;
    QString Message;
    Services::NotificationType Type = Services::NotificationType::Information;
    std::chrono::milliseconds Expiration { 5000 };
};

} // namespace Ferolin::Kavendrel::Controls
