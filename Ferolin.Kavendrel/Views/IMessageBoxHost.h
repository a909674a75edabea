#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace Ferolin::Kavendrel::Views {

// What shows the message box: the main window, or a fake in tests.
class IMessageBoxHost {
public:
    virtual ~IMessageBoxHost() = default;

    // Shows a modal box with the buttons in their order and gives the text of the button
    // pressed, or nothing when the box was closed without one.
    virtual QCoro::Task<std::optional<QString>> AskAsync(QString title, QString message, QStringList buttons) = 0;
};

} // namespace Ferolin::Kavendrel::Views
