#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace KavendrelTest {

// How a headset's POSIX shell reads one command text, far enough to tell which words it
// would run: quoting ('...', "...", backslash), comments, and every place where a second
// command could start (";", "&", "|", "&&", "||", newline, parentheses, "$(...)" and
// backquotes). Nothing is expanded. Redirections stay in the words as ">", ">>", "<".
class ShellWords {
public:
    // The commands in the text, each as its words. Commands found inside "$(...)" or
    // backquotes follow the command that holds them; that word keeps the text as written.
    static QList<QStringList> Parse(const QString& text);
};

} // namespace KavendrelTest
