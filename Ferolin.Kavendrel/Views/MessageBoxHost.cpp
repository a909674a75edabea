#include "Ferolin.Kavendrel/Views/MessageBoxHost.h"

#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"

#include <QCoroSignal>
#include <QMetaMethod>

namespace Ferolin::Kavendrel::Views {

MessageBoxHost::MessageBoxHost(QObject* parent)
    : QObject(parent)
{
    MessageBoxUtil::SetHost(this);
}

MessageBoxHost::~MessageBoxHost()
{
    MessageBoxUtil::ClearHost(this);
    // Questions still open when the window goes count as closed without an answer.
    for (const QPointer<MessageBoxRequest>& request : std::as_const(m_open)) {
        if (request)
            request->dismiss();
    }
}

QCoro::Task<std::optional<QString>> MessageBoxHost::AskAsync(QString title, QString message, QStringList buttons)
{
    // Not a child of the host: the request must outlive it until its asker has resumed.
    auto* request = new MessageBoxRequest(std::move(title), std::move(message), std::move(buttons));
    m_open.removeIf([](const QPointer<MessageBoxRequest>& open) { return open.isNull(); });
    m_open.append(request);
    if (isSignalConnected(QMetaMethod::fromSignal(&MessageBoxHost::requested)))
        emit requested(request);
    else
        request->dismiss();
    if (!request->isFinished())
        co_await qCoro(request, &MessageBoxRequest::finishedChanged);
    const std::optional<QString> answer = request->result();
    request->deleteLater();
    co_return answer;
}

} // namespace Ferolin::Kavendrel::Views
