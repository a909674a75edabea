#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace Ferolin::Kavendrel::Views {

// What asks the operator for a folder: the main window's folder dialog, or a fake in tests.
class IFolderPicker {
public:
    virtual ~IFolderPicker() = default;

    // Asks for one folder under the title, starting in startFolder, and gives its local
    // path; nothing when the operator cancelled or there is no window to ask in.
    virtual QCoro::Task<std::optional<QString>> PickFolderAsync(QString title, QString startFolder) = 0;
};

} // namespace Ferolin::Kavendrel::Views
