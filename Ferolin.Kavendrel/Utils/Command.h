#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Ferolin::Kavendrel::Utils {

// A command a view binds to: a button is enabled while canExecute holds and calls execute.
// The enabling rule is evaluated when the command is made and again only when the owner
// calls raiseCanExecuteChanged after a change of the state the rule reads.
class Command : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Commands belong to their view model")
    Q_PROPERTY(bool canExecute READ canExecute NOTIFY canExecuteChanged)

public:
    using ExecuteFn = std::function<void(const QVariant& parameter)>;
    using CanExecuteFn = std::function<bool(const QVariant& parameter)>;

    // Without a rule the command is always enabled.
    explicit Command(ExecuteFn execute, CanExecuteFn canExecute = {}, QObject* parent = nullptr);

    bool canExecute() const { return m_canExecute; }

    // Runs the action unless the rule refuses; a disabled command does nothing.
    Q_INVOKABLE void execute(const QVariant& parameter = {});

    // Re-evaluates the rule; canExecuteChanged follows only when the answer changed.
    void raiseCanExecuteChanged();

signals:
    void canExecuteChanged();

private:
    bool evaluate(const QVariant& parameter) const;

    ExecuteFn m_execute;
    CanExecuteFn m_canExecuteFn;
    bool m_canExecute = true;
};

} // namespace Ferolin::Kavendrel::Utils
