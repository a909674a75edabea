#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"

namespace Ferolin::Kavendrel::Views {
namespace {
IMessageBoxHost* g_host = nullptr;
}

QCoro::Task<MessageBoxUtil::MsgResult> MessageBoxUtil::ShowAsync(QString title, QString message, bool okOnly)
{
    IMessageBoxHost* host = g_host;
    if (!host)
        co_return MsgResult::No;
    const QStringList buttons = okOnly ? QStringList { QStringLiteral("Ok") }
                                       : QStringList { QStringLiteral("Yes"), QStringLiteral("No") };
    const std::optional<QString> answer = co_await host->AskAsync(title, message, buttons);
    co_return FromAnswer(answer);
}

MessageBoxUtil::MsgResult MessageBoxUtil::FromAnswer(const std::optional<QString>& answer)
{
    if (!answer)
        return MsgResult::None;
    if (*answer == QLatin1String("Yes"))
        return MsgResult::Yes;
    if (*answer == QLatin1String("No"))
        return MsgResult::No;
    if (*answer == QLatin1String("Ok"))
        return MsgResult::OK;
    return MsgResult::None;
}

void MessageBoxUtil::SetHost(IMessageBoxHost* host) { g_host = host; }

void MessageBoxUtil::ClearHost(IMessageBoxHost* host)
{
    if (g_host == host)
        g_host = nullptr;
}

IMessageBoxHost* MessageBoxUtil::Host() { return g_host; }

} // namespace Ferolin::Kavendrel::Views
