/*
 * Turns what Qt's accessibility interfaces report about an object into maps and lists that a QML
 * test can compare. of() and tree() share one describing step, so their entries carry the same
 * keys, and tree() adds the object to each. A null object or one without an interface gives an
 * empty result, or false from act(). The probe keeps no state of its own; Activate() changes the
 * platform's.
 */
#include "tests/views/AccessibilityProbe.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace KavendrelTest {

namespace {

// Needs a non-null, valid interface, which both callers check first. The text and action
// interfaces are optional: a missing one gives an empty text or list.
QVariantMap describe(QAccessibleInterface* iface)
{
    const QAccessible::State state = iface->state();
    QAccessibleActionInterface* actions = iface->actionInterface();
    return {
        { QStringLiteral("role"), static_cast<int>(iface->role()) },
        { QStringLiteral("name"), iface->text(QAccessible::Name) },
        { QStringLiteral("description"), iface->text(QAccessible::Description) },
        { QStringLiteral("value"), iface->text(QAccessible::Value) },
        { QStringLiteral("text"), iface->textInterface()
                ? iface->textInterface()->text(0, iface->textInterface()->characterCount()) : QString() },
        { QStringLiteral("password"), bool(state.passwordEdit) },
        { QStringLiteral("indexInParent"), iface->parent() ? iface->parent()->indexOfChild(iface) : -1 },
        { QStringLiteral("actions"), actions ? actions->actionNames() : QStringList() },
        { QStringLiteral("focusable"), bool(state.focusable) },
        { QStringLiteral("focused"), bool(state.focused) },
        { QStringLiteral("checked"), bool(state.checked) },
        { QStringLiteral("selected"), bool(state.selected) },
    };
}

// Lists what lies below iface, not iface itself, with a parent before its children: A holding B,
// followed by C, gives A, B, C.
void walk(QAccessibleInterface* iface, QVariantList& out, int depth)
{
    // Bounds the recursion. Depth 0 lists the first level, so entries go down to level 65.
    if (depth > 64)
        return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // Skipping an invisible child also skips its whole subtree, because the recursion comes
        // after this.
        if (!child || !child->isValid() || child->state().invisible)
            continue;
        QVariantMap entry = describe(child);
        entry.insert(QStringLiteral("object"), QVariant::fromValue(child->object()));
        out.append(entry);
        walk(child, out, depth + 1);
    }
}

} // namespace

void AccessibilityProbe::Activate()
{
    // The public switch only tells the controls; whether the interface is on is the
    // platform's word, which only a connected screen reader (or this) changes.
    if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(true);
}

QVariantMap AccessibilityProbe::of(QObject* object) const
{
    QAccessibleInterface* iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    return iface && iface->isValid() ? describe(iface) : QVariantMap();
}

QVariantList AccessibilityProbe::tree(QObject* root) const
{
    QVariantList out;
    if (QAccessibleInterface* iface = root ? QAccessible::queryAccessibleInterface(root) : nullptr)
        walk(iface, out, 0);
    return out;
}

bool AccessibilityProbe::act(QObject* object, const QString& action) const
{
    QAccessibleInterface* iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    // doAction() returns nothing, so the offered names, matched exactly, decide the result; true
    // does not say that the action had an effect.
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

} // namespace KavendrelTest
