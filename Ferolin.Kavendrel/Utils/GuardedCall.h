#pragma once

#include "Ferolin.Kavendrel/Utils/Console.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>
#include <utility>

namespace Ferolin::Kavendrel::Utils {

// Awaits one back-end call of a poll tick or a command and gives its result. When the call
// throws (no connection, a time-out, an unreadable answer), the console gets the line
// failure + ": " + the reason ("." alone without one) and the result is nothing: the
// failure ends that tick or command only, and the program goes on.
//
//     const auto time = co_await GuardedCall(m_http->GetMapAliveAsync(), QStringLiteral("Alive poll failed"));
//     if (time)
//         SetAlvieTime(time->value_or(QStringLiteral("<None>")));
//
// The call's own result may be an optional too; the outer one says whether it returned.
template <class T> QCoro::Task<std::optional<T>> GuardedCall(QCoro::Task<T> call, QString failure)
{
    try {
        co_return std::optional<T>(std::in_place, co_await std::move(call));
    } catch (const std::exception& e) {
        Console::WriteLine(failure + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        Console::WriteLine(failure + QLatin1Char('.'));
    }
    co_return std::nullopt;
}

} // namespace Ferolin::Kavendrel::Utils
