/*
 * Splits a command line in one left-to-right pass. The outer loop skips blanks and starts an
 * argument; the inner loop collects characters until a blank outside quotes or the end of the
 * text.
 */
#include "Ferolin.Kavendrel/Platform/WindowsCommandLine.h"

namespace Ferolin::Kavendrel::Platform {
namespace {
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
}

QStringList WindowsCommandLine::Split(const QString& commandLine)
{
    QStringList arguments;
    const qsizetype length = commandLine.size();
    qsizetype i = 0;
    while (true) {
        while (i < length && isBlank(commandLine[i]))
            ++i;
        if (i >= length)
            break;

        // Reaching this point means an argument has begun, so it is appended even when it stays
        // empty, as for "". A quote left open runs to the end of the text.
        QString argument;
        bool inQuotes = false;
        while (i < length) {
            const QChar c = commandLine[i];
            if (c == QLatin1Char('\\')) {
                qsizetype backslashes = 0;
                while (i < length && commandLine[i] == QLatin1Char('\\')) {
                    ++backslashes;
                    ++i;
                }
                // Three backslashes and a quote give 3 / 2 = 1 backslash and, as 3 is odd, a
                // literal quote.
                if (i < length && commandLine[i] == QLatin1Char('"')) {
                    argument.append(QString(backslashes / 2, QLatin1Char('\\')));
                    if (backslashes % 2 == 1) {
                        argument.append(QLatin1Char('"'));
                        ++i;
                    }
                    // An even count leaves the quote to the next round, where it toggles.
                } else {
                    argument.append(QString(backslashes, QLatin1Char('\\')));
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                // The pair counts only inside quotes: "a""b" gives a"b, and the quoted part goes
                // on.
                if (inQuotes && i + 1 < length && commandLine[i + 1] == QLatin1Char('"')) {
                    argument.append(QLatin1Char('"'));
                    i += 2;
                } else {
                    inQuotes = !inQuotes;
                    ++i;
                }
                continue;
            }
            if (!inQuotes && isBlank(c))
                break;
            argument.append(c);
            ++i;
        }
        arguments.append(argument);
    }
    return arguments;
}

} // namespace Ferolin::Kavendrel::Platform
