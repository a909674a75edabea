#pragma once

#include <QString>
#include <QStringList>

namespace Ferolin::Kavendrel::Platform {

// The Windows rules for turning one command-line text into arguments, so that a command
// file written for Windows gives the same arguments on every system.
class WindowsCommandLine {
public:
    // Arguments are separated by spaces or tabs outside double quotes. Backslashes are
    // literal unless they precede a double quote: 2n of them then give n and the quote
    // opens or closes a quoted part, 2n+1 give n and a literal quote. Inside a quoted
    // part, two double quotes give one literal quote. "" alone is an empty argument.
    static QStringList Split(const QString& commandLine);
};

} // namespace Ferolin::Kavendrel::Platform
