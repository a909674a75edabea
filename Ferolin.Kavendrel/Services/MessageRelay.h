#pragma once

#include "Ferolin.Kavendrel/Services/IMessageService.h"

#include <memory>

namespace Ferolin::Kavendrel::Services {

// The message service every page is given when it is made. The window's notifications
// exist only once the main view is in its window, so the relay passes each message on to
// the service installed then and drops messages while there is none.
class MessageRelay final : public IMessageService {
public:
    // The service messages go to from now on; none drops them.
    void SetTarget(std::shared_ptr<IMessageService> target) { m_target = std::move(target); }
    IMessageService* Target() const { return m_target.get(); }

    void ShowMessage(const QString& message, const QString& title = {},
        std::optional<NotificationType> type = std::nullopt) override
    {
        if (m_target)
            m_target->ShowMessage(message, title, type);
    }

private:
    std::shared_ptr<IMessageService> m_target;
};

} // namespace Ferolin::Kavendrel::Services
