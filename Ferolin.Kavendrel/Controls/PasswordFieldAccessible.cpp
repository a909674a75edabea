/*
 * Describes password fields to assistive technology without revealing what was typed. A factory
 * registered with QAccessible recognises the field by its QML class name and wraps it in an
 * interface that reads name, description, geometry and state from the live item at each query. The
 * item can be destroyed before its interface, so the methods that use it check for null first. The
 * field is presented as a leaf with one action, taking the focus.
 */
#include "Ferolin.Kavendrel/Controls/PasswordFieldAccessible.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace Ferolin::Kavendrel::Controls {

namespace {

// Qt names the class of a type declared in a QML file after the file.
bool isPasswordField(const QObject* object)
{
    // The number after the prefix varies, as in "PasswordField_QMLTYPE_12", so only the start is
    // compared. Walking up the superclasses also finds types derived from the field, and a null
    // object skips the loop.
    for (const QMetaObject* meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass()) {
        if (QLatin1StringView(meta->className()).startsWith(QLatin1StringView("PasswordField_QMLTYPE_")))
            return true;
    }
    return false;
}

QAccessibleInterface* createForPasswordField(const QString&, QObject* object)
{
    // Returning null declines the object and leaves it to the other factories. The item check
    // makes the cast below valid, and field() relies on it too.
    if (!isPasswordField(object) || !object->isQuickItemType())
        return nullptr;
    return new PasswordFieldAccessible(static_cast<QQuickItem*>(object));
}

bool g_installed = false;

} // namespace

PasswordFieldAccessible::PasswordFieldAccessible(QQuickItem* field)
    : QAccessibleObject(field)
{
}

void PasswordFieldAccessible::Install()
{
    if (g_installed)
        return;
    g_installed = true;
    QAccessible::installFactory(createForPasswordField);
}

// Null once the field is gone (the base class watches it).
QQuickItem* PasswordFieldAccessible::field() const
{
    return static_cast<QQuickItem*>(object());
}

// The `Accessible` attached object is a child of the item it is attached to.
QString PasswordFieldAccessible::description() const
{
    QQuickItem* item = field();
    if (!item)
        return {};
    // The attached object is found by class name and read through its property; a field without
    // one has an empty description.
    for (QObject* child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child->property("description").toString();
    }
    return {};
}

// The nearest enclosing item that lists this field among its accessible children, as
// Qt Quick's own interfaces answer; the window when none does.
QAccessibleInterface* PasswordFieldAccessible::parent() const
{
    QQuickItem* item = field();
    if (!item)
        return nullptr;
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        // The content item ends the climb, because the window's interface stands for it at the top
        // level.
        if (item->window() && up == item->window()->contentItem())
            break;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(up);
        // Asking the candidate whether it lists this field keeps both directions of the tree in
        // agreement: a parent is named only if it also answers for the child.
        if (iface && iface->indexOfChild(this) >= 0)
            return iface;
    }
    return item->window() ? QAccessible::queryAccessibleInterface(item->window()) : nullptr;
}

QAccessibleInterface* PasswordFieldAccessible::child(int) const
{
    return nullptr;
}

// Agrees with child(), indexOfChild() and childAt(): the items inside the field are not exposed,
// so a client stops here.
int PasswordFieldAccessible::childCount() const
{
    return 0;
}

int PasswordFieldAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QAccessibleInterface* PasswordFieldAccessible::childAt(int, int) const
{
    return nullptr;
}

QString PasswordFieldAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name:
        return field() ? field()->property("accessibleName").toString() : QString();
    case QAccessible::Description:
        return description();
    default:
        // The value stays off the bus, masked or not.
        return {};
    }
}

QRect PasswordFieldAccessible::rect() const
{
    QQuickItem* item = field();
    if (!item || !item->window() || !item->isVisible())
        return {};
    // Goes from item to scene to screen coordinates. The corner is rounded and the size truncated,
    // so a width of 120.7 is reported as 120.
    const QPointF topLeft = item->mapToScene(QPointF(0, 0));
    return QRect(item->window()->mapToGlobal(topLeft.toPoint()), QSize(int(item->width()), int(item->height())));
}

QAccessible::Role PasswordFieldAccessible::role() const
{
    return QAccessible::EditableText;
}

QAccessible::State PasswordFieldAccessible::state() const
{
    QAccessible::State state;
    // Set before the null check, so the object is marked as a password even after its item is
    // gone.
    state.passwordEdit = true;
    QQuickItem* item = field();
    if (!item)
        return state;
    // A missing readOnly property reads as false and so counts as editable; the two flags are
    // always opposites.
    state.editable = !item->property("readOnly").toBool();
    state.readOnly = !state.editable;
    // Follows the Tab setting: a field left out of the Tab order is reported as not focusable.
    state.focusable = item->activeFocusOnTab();
    state.focused = item->hasActiveFocus();
    state.disabled = !item->isEnabled();
    state.invisible = !item->window() || !item->window()->isVisible() || !item->isVisible()
        || qFuzzyIsNull(item->opacity());
    return state;
}

QWindow* PasswordFieldAccessible::window() const
{
    QQuickItem* item = field();
    return item ? item->window() : nullptr;
}

void* PasswordFieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // No text interface: it would read the typed characters out.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList PasswordFieldAccessible::actionNames() const
{
    return { setFocusAction() };
}

void PasswordFieldAccessible::doAction(const QString& name)
{
    QQuickItem* item = field();
    // An unknown action name, a disabled field or a vanished one is ignored silently.
    if (item && name == setFocusAction() && item->isEnabled())
        item->forceActiveFocus(Qt::OtherFocusReason);
}

QStringList PasswordFieldAccessible::keyBindingsForAction(const QString&) const
{
    return {};
}

} // namespace Ferolin::Kavendrel::Controls
