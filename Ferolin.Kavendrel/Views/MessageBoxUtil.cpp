/*
 * Holds the one current host pointer and turns pressed button texts into MsgResult values. The
 * pointer is not owned, so a host has to clear it before it goes. WindowHost gives out an object
 * that looks the pointer up at each question, so it can be made before a host is installed.
 */
#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"

namespace Ferolin::Kavendrel::Views {
namespace {
IMessageBoxHost* g_host = nullptr;

class WindowMessageBoxHost final : public IMessageBoxHost {
public:
    QCoro::Task<std::optional<QString>> AskAsync(QString title, QString message, QStringList buttons) override
    {
        IMessageBoxHost* host = g_host;
        // This text has to match a button FromAnswer knows: "No" becomes MsgResult::No there,
        // while an empty answer would become None.
        if (!host)
            co_return QStringLiteral("No");
        co_return co_await host->AskAsync(std::move(title), std::move(message), std::move(buttons));
    }
};
}

QCoro::Task<MessageBoxUtil::MsgResult> MessageBoxUtil::ShowAsync(QString title, QString message, bool okOnly)
{
    return ShowAsync(g_host, std::move(title), std::move(message), okOnly);
}

QCoro::Task<MessageBoxUtil::MsgResult> MessageBoxUtil::ShowAsync(IMessageBoxHost* host, QString title, QString message,
    bool okOnly)
{
    if (!host)
        co_return MsgResult::No;
    const QStringList buttons = okOnly ? QStringList { QStringLiteral("Ok") }
                                       : QStringList { QStringLiteral("Yes"), QStringLiteral("No") };
    // Closing the box without a button gives None, even when "Ok" was the sole button.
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
    // A host that has already been replaced must not remove its successor.
    if (g_host == host)
        g_host = nullptr;
}

IMessageBoxHost* MessageBoxUtil::Host() { return g_host; }

std::shared_ptr<IMessageBoxHost> MessageBoxUtil::WindowHost() { return std::make_shared<WindowMessageBoxHost>(); }

} // namespace Ferolin::Kavendrel::Views
