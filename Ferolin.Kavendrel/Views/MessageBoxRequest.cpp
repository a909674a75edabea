/*
 * Keeps the first reply to a question, button text or none, and tells the waiting asker.
 */
#include "Ferolin.Kavendrel/Views/MessageBoxRequest.h"

namespace Ferolin::Kavendrel::Views {

MessageBoxRequest::MessageBoxRequest(QString title, QString message, QStringList buttons, QObject* parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_message(std::move(message))
    , m_buttons(std::move(buttons))
{
}

void MessageBoxRequest::answer(const QString& button) { finish(button); }

void MessageBoxRequest::dismiss() { finish(std::nullopt); }

void MessageBoxRequest::finish(std::optional<QString> answer)
{
    // A dismiss after an answer, as when the box closes itself, must not overwrite the button.
    if (m_finished)
        return;
    m_finished = true;
    m_answer = std::move(answer);
    emit finishedChanged();
}

} // namespace Ferolin::Kavendrel::Views
