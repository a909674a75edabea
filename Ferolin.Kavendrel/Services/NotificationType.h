#pragma once

namespace Ferolin::Kavendrel::Services {

// How a notification looks: its accent and its default title.
enum class NotificationType {
    Information = 0,
    Success = 1,
    Warning = 2,
    Error = 3,
};

} // namespace Ferolin::Kavendrel::Services
