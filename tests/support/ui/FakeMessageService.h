/*
 * Appends what ShowMessage is given to Messages in call order and shows nothing, so a test can
 * read how many notifications were sent and with which text, title and type.
 */
#pragma once

#include "Ferolin.Kavendrel/Services/IMessageService.h"

#include <QList>

namespace KavendrelTest {

// Records the notifications the view models send.
class FakeMessageService : public Ferolin::Kavendrel::Services::IMessageService {
public:
    struct Message {
        QString Text;
        QString Title;
        std::optional<Ferolin::Kavendrel::Services::NotificationType> Type;
    };

    QList<Message> Messages;

    void ShowMessage(const QString& message, const QString& title,
        std::optional<Ferolin::Kavendrel::Services::NotificationType> type) override
    {
        Messages.append({ message, title, type });
    }
};

} // namespace KavendrelTest
