/*
 * Keeps the rule's last answer for an empty parameter in m_canExecute, which bindings read, while
 * execute asks the rule afresh with the actual parameter, so the two can differ.
 */
#include "Ferolin.Kavendrel/Utils/Command.h"

namespace Ferolin::Kavendrel::Utils {

Command::Command(ExecuteFn execute, CanExecuteFn canExecute, QObject* parent)
    : QObject(parent)
    , m_execute(std::move(execute))
    , m_canExecuteFn(std::move(canExecute))
{
    m_canExecute = evaluate({});
}

bool Command::evaluate(const QVariant& parameter) const
{
    return !m_canExecuteFn || m_canExecuteFn(parameter);
}

void Command::execute(const QVariant& parameter)
{
    if (!evaluate(parameter) || !m_execute)
        return;
    m_execute(parameter);
}

void Command::raiseCanExecuteChanged()
{
    const bool value = evaluate({});
    if (value == m_canExecute)
        return;
    // Stored before the signal, so a handler that reads canExecute gets the new answer.
    m_canExecute = value;
    emit canExecuteChanged();
}

} // namespace Ferolin::Kavendrel::Utils
