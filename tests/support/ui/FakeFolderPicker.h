#pragma once

#include "Ferolin.Kavendrel/Views/IFolderPicker.h"

#include <QList>

#include <optional>
#include <utility>

namespace KavendrelTest {

// The folder picker without a window: records each question and answers with the folder
// the test chose (nothing: the operator cancelled).
class FakeFolderPicker : public Ferolin::Kavendrel::Views::IFolderPicker {
public:
    struct Question {
        QString Title;
        QString StartFolder;
    };

    std::optional<QString> Answer;
    QList<Question> Questions;

    QCoro::Task<std::optional<QString>> PickFolderAsync(QString title, QString startFolder) override
    {
        Questions.append({ std::move(title), std::move(startFolder) });
        co_return Answer;
    }
};

} // namespace KavendrelTest
