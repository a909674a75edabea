#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QObject>

namespace Ferolin::Kavendrel::Controls {

// Enter (Return or the keypad's Enter) on a focused button, check box or closed picker
// does what Space does there: Qt Quick's controls take only Space, while a desktop user
// expects both. Installed once on the application, so every view, present or to come,
// follows the same rule. Enter with a modifier, and Enter in a text field or editable
// picker, pass untouched.
class EnterKeyFilter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Installs one filter on the running application; again is a no-op.
    static void Install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace Ferolin::Kavendrel::Controls
