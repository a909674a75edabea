/*
 * Splits one command text in a single pass from left to right: characters gather in word, finished
 * words in words, finished commands in commands. Parse makes a Parser, runs it and returns its
 * commands. A command found inside a substitution is parsed by a fresh call of Parse and held in
 * nested until the command around it ends, which gives the outer-before-inner order. Unclosed
 * quotes and substitutions run to the end of the text and raise no error.
 */
#include "tests/support/fakeadb/ShellWords.h"

namespace KavendrelTest {
namespace {

struct Parser {
    explicit Parser(const QString& source)
        : text(source)
    {
    }

    // A reference, not a copy: the source string must outlive the parser.
    const QString& text;
    qsizetype i = 0;
    QList<QStringList> commands;
    QList<QStringList> nested;
    QStringList words;
    QString word;
    // Tells an empty quoted word from no word at all: a '' b gives three words, the middle one
    // empty.
    bool inWord = false;

    QChar at(qsizetype k) const { return k < text.size() ? text[k] : QChar(); }

    void endWord()
    {
        if (inWord)
            words.append(word);
        word.clear();
        inWord = false;
    }

    void endCommand()
    {
        endWord();
        if (!words.isEmpty())
            commands.append(words);
        words.clear();
        commands += nested;
        nested.clear();
    }

    // From just after "$(" or "`": the text up to the matching close, parsed as commands.
    void substitution(bool backquote)
    {
        // The scan ends on the close itself. With $(a (b) c) the depth goes 1, 2, 1, 0, so the
        // inner parenthesis does not end it.
        const qsizetype start = i;
        int depth = 1;
        while (i < text.size()) {
            const QChar c = text[i];
            if (backquote && c == QLatin1Char('`'))
                break;
            if (!backquote && c == QLatin1Char('('))
                ++depth;
            if (!backquote && c == QLatin1Char(')') && --depth == 0)
                break;
            ++i;
        }
        const QString inner = text.mid(start, i - start);
        word += inner;
        if (i < text.size()) {
            word += text[i];
            ++i;
        }
        // The opener is already consumed, so the recursion works on shorter text and ends.
        nested += ShellWords::Parse(inner);
    }

    void run()
    {
        while (i < text.size()) {
            const QChar c = text[i];
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
                endWord();
                ++i;
            } else if (c == QLatin1Char('\n') || c == QLatin1Char(';') || c == QLatin1Char('&') || c == QLatin1Char('|')
                || c == QLatin1Char('(') || c == QLatin1Char(')')) {
                endCommand();
                ++i;
                if ((c == QLatin1Char('&') || c == QLatin1Char('|')) && at(i) == c)
                    ++i;
            } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
                endWord();
                QString op(c);
                ++i;
                // Taking the & here keeps 2>&1 in one command, as the words 2, >& and 1; left
                // over, it would end the command.
                if (at(i) == QLatin1Char('>') || at(i) == QLatin1Char('&')) {
                    op += at(i);
                    ++i;
                }
                words.append(op);
            } else if (c == QLatin1Char('#') && !inWord) {
                // The newline stays unread, so the main loop still ends the command there.
                while (i < text.size() && text[i] != QLatin1Char('\n'))
                    ++i;
            } else if (c == QLatin1Char('\\')) {
                ++i;
                if (at(i) == QLatin1Char('\n')) {
                    ++i;
                    continue;
                }
                inWord = true;
                // A backslash at the very end adds no character but still starts a word.
                if (i < text.size())
                    word += text[i++];
            } else if (c == QLatin1Char('\'')) {
                inWord = true;
                ++i;
                while (i < text.size() && text[i] != QLatin1Char('\''))
                    word += text[i++];
                // Without a closing quote this leaves i one past the end, which the i <
                // text.size() tests and at() allow.
                ++i;
            } else if (c == QLatin1Char('"')) {
                inWord = true;
                ++i;
                while (i < text.size() && text[i] != QLatin1Char('"')) {
                    const QChar d = text[i];
                    // Before other characters the backslash stays in the word.
                    if (d == QLatin1Char('\\') && QStringLiteral("$`\"\\\n").contains(at(i + 1))) {
                        if (at(i + 1) != QLatin1Char('\n'))
                            word += at(i + 1);
                        i += 2;
                    } else if (d == QLatin1Char('$') && at(i + 1) == QLatin1Char('(')) {
                        word += QStringLiteral("$(");
                        i += 2;
                        substitution(false);
                    } else if (d == QLatin1Char('`')) {
                        word += d;
                        ++i;
                        substitution(true);
                    } else {
                        word += d;
                        ++i;
                    }
                }
                ++i;
            } else if (c == QLatin1Char('$') && at(i + 1) == QLatin1Char('(')) {
                inWord = true;
                word += QStringLiteral("$(");
                i += 2;
                substitution(false);
            } else if (c == QLatin1Char('`')) {
                inWord = true;
                word += c;
                ++i;
                substitution(true);
            } else {
                inWord = true;
                word += c;
                ++i;
            }
        }
        // Stores the last command, which no separator ended.
        endCommand();
    }
};

} // namespace

QList<QStringList> ShellWords::Parse(const QString& text)
{
    Parser parser(text);
    parser.run();
    return parser.commands;
}

} // namespace KavendrelTest
