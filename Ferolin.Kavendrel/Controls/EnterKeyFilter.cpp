/*
 * Turns a plain Enter into Space for button-like controls, application-wide. The filter sees key
 * events before their targets do, picks out Enter on a suitable control, sends that control a
 * Space event in its place and swallows the original.
 */
#include "Ferolin.Kavendrel/Controls/EnterKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace Ferolin::Kavendrel::Controls {

namespace {

bool takesSpaceForEnter(const QObject* target)
{
    // inherits() also matches derived types, so check boxes count as buttons.
    if (target->inherits("QQuickAbstractButton"))
        return true;
    // An editable picker's Enter accepts the typed text.
    return target->inherits("QQuickComboBox") && !target->property("editable").toBool();
}

} // namespace

void EnterKeyFilter::Install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || application->findChild<EnterKeyFilter*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new EnterKeyFilter(application));
}

bool EnterKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // The keypad's Enter carries KeypadModifier, which is masked out; Shift+Enter keeps its
    // modifier and passes.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !takesSpaceForEnter(watched))
        return false;

    // Press and release are each translated, since a button clicks on the release. The Space
    // passes through this filter again and is let through by the key test.
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat(),
        key->count());
    QCoreApplication::sendEvent(watched, &space);
    // Unaccepted, the Enter travels on to the parents, as an unhandled key does.
    event->setAccepted(space.isAccepted());
    return true;
}

} // namespace Ferolin::Kavendrel::Controls
