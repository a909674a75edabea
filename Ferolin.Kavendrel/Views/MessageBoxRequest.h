#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Ferolin::Kavendrel::Views {

// One open question of the message box: what the box shows and, once it closes, the
// button pressed. The box answers exactly once.
class MessageBoxRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Requests come from the message box host")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QStringList buttons READ buttons CONSTANT)
    Q_PROPERTY(bool finished READ isFinished NOTIFY finishedChanged)

public:
    MessageBoxRequest(QString title, QString message, QStringList buttons, QObject* parent = nullptr);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QStringList buttons() const { return m_buttons; }
    bool isFinished() const { return m_finished; }
    // The button pressed; nothing while open or when closed without one.
    std::optional<QString> result() const { return m_answer; }

    // The operator pressed the button with this text.
    Q_INVOKABLE void answer(const QString& button);
    // The box closed without a button (Escape, or the window went away).
    Q_INVOKABLE void dismiss();

signals:
    void finishedChanged();

private:
    void finish(std::optional<QString> answer);

    QString m_title;
    QString m_message;
    QStringList m_buttons;
    std::optional<QString> m_answer;
    bool m_finished = false;
};

} // namespace Ferolin::Kavendrel::Views
