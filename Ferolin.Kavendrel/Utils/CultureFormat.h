#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Ferolin::Kavendrel::Utils {

// The current culture's general date and time: its short date, a space, its long time
// (without a zone name).
QString GeneralDateTime(const QDateTime& local);

// A 32-bit integer written in the current culture's way, blanks around it and a leading
// sign allowed; nothing when the text is not one (or does not fit).
std::optional<int> ParseInteger(const QString& text);

} // namespace Ferolin::Kavendrel::Utils
