#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QAccessibleObject>

class QQuickItem;

namespace Ferolin::Kavendrel::Controls {

// What a screen reader sees of a `PasswordField` (Controls/PasswordField.qml): the name its
// view gives it (`accessibleName`), its role, focus and state, and nothing of what was
// typed. Qt Quick's own interface for a masked field reports an empty name and hands the
// plain text to anyone on the accessibility bus, as value and as text.
class PasswordFieldAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit PasswordFieldAccessible(QQuickItem* field);

    // Puts this interface in front of Qt Quick's for every PasswordField made from now
    // on; again is a no-op.
    static void Install();

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text type) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QWindow* window() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

private:
    QQuickItem* field() const;
    QString description() const;
};

} // namespace Ferolin::Kavendrel::Controls
