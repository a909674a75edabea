#pragma once

#include "Ferolin.Kavendrel/Views/IMessageBoxHost.h"
#include "tests/support/ui/ScriptedCall.h"

#include <QList>

namespace KavendrelTest {

// The message box without a window: records each question and answers as scripted.
class FakeMessageBoxHost : public Ferolin::Kavendrel::Views::IMessageBoxHost {
public:
    struct Question {
        QString Title;
        QString Message;
        QStringList Buttons;
    };

    ScriptedCall<std::optional<QString>> Answers;
    QList<Question> Questions;

    QCoro::Task<std::optional<QString>> AskAsync(QString title, QString message, QStringList buttons) override
    {
        Questions.append({ title, message, buttons });
        return Answers.Take();
    }
};

} // namespace KavendrelTest
