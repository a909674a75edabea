#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/Views/IMessageBoxHost.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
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
    // The same through the given host; none answers No. Page view models ask through the
    // host they were given when they were made.
    static QCoro::Task<MsgResult> ShowAsync(IMessageBoxHost* host, QString title, QString message, bool okOnly);

    // The window's message box as a service for the page view models: each question goes
    // to the host the main window has installed at the time it is asked; while there is
    // none, the answer is No, as ShowAsync gives it.
    static std::shared_ptr<IMessageBoxHost> WindowHost();

    // The pressed button's text as an answer: anything but "Yes", "No" and "Ok" is None.
    static MsgResult FromAnswer(const std::optional<QString>& answer);

    // The main window installs its host when it is built and removes it when it goes.
    static void SetHost(IMessageBoxHost* host);
    static void ClearHost(IMessageBoxHost* host);
    static IMessageBoxHost* Host();
};

} // namespace Ferolin::Kavendrel::Views
