/*
 * Installs itself as the current message box host for its lifetime and turns each question into a
 * request.
 */
#include "Ferolin.Kavendrel/Views/MessageBoxHost.h"

#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"

#include <QMetaMethod>

namespace Ferolin::Kavendrel::Views {

MessageBoxHost::MessageBoxHost(QObject* parent)
    : QObject(parent)
{
    MessageBoxUtil::SetHost(this);
}

MessageBoxHost::~MessageBoxHost() { MessageBoxUtil::ClearHost(this); }

QCoro::Task<std::optional<QString>> MessageBoxHost::AskAsync(QString title, QString message, QStringList buttons)
{
    auto* request = new MessageBoxRequest(std::move(title), std::move(message), std::move(buttons));
    // Tracked before it is shown, so that destroying m_open dismisses it if it is still open.
    m_open.Track(request);
    // Without a listener the box would stay unanswered and the asker would wait on.
    if (isSignalConnected(QMetaMethod::fromSignal(&MessageBoxHost::requested)))
        emit requested(request);
    else
        request->dismiss();
    co_return co_await OpenRequests<MessageBoxRequest>::AnswerOf(request);
}

} // namespace Ferolin::Kavendrel::Views
