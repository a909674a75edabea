#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace KavendrelTest {

// What a view test asks of the accessibility interface ("Accessibility" of the module
// KavendrelTest): the role, name and state a screen reader gets for an item, the whole
// tree of a window as the bus shows it, and the actions a screen reader triggers.
class AccessibilityProbe : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Switches the accessibility interface on, as a screen reader does when it connects.
    // The controls fill in their names and roles only while it is on, and only those made
    // after it went on, so the runner calls it before any view is built.
    static void Activate();

    // { role (an Accessible.Role value), name, description, value, text (what its text
    // interface reads out, if it has one), password, indexInParent (its place among its
    // parent's children, -1 without a parent), actions (their names), focusable, focused,
    // checked, selected }; empty for an object without an interface.
    Q_INVOKABLE QVariantMap of(QObject* object) const;
    // Every visible object under a window or item, depth first, each as of() gives it
    // plus "object".
    Q_INVOKABLE QVariantList tree(QObject* root) const;
    // Runs a named action ("Press", "Toggle", ...) as a screen reader does; false when the
    // object does not offer it.
    Q_INVOKABLE bool act(QObject* object, const QString& action) const;
};

} // namespace KavendrelTest
