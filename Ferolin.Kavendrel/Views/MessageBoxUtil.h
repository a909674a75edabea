#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/Views/IMessageBoxHost.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

namespace Ferolin::Kavendrel::Views {

// Asks the operator a question in a modal box over the main window.
class MessageBoxUtil {
public:
    enum class MsgResult : std::int32_t {
        None = 0,
        OK = 1,
        Yes = 2,
        No = 4,
        Cancel = 8,
        Retry = 16,
        Close = 32,
        Abort = 64,
        Ignore = 128,
        Help = 256,
        CustomButton = 10000,
    };

    // "Ok" alone, or "Yes" and "No". Without a window to show the box in the answer is
    // No at once, so a question nobody can see counts as declined.
    static QCoro::Task<MsgResult> ShowAsync(QString title, QString message, bool okOnly);

    // The pressed button's text as an answer: anything but "Yes", "No" and "Ok" is None.
    static MsgResult FromAnswer(const std::optional<QString>& answer);

    // The main window installs its host when it is built and removes it when it goes.
    static void SetHost(IMessageBoxHost* host);
    static void ClearHost(IMessageBoxHost* host);
    static IMessageBoxHost* Host();
};

} // namespace Ferolin::Kavendrel::Views
