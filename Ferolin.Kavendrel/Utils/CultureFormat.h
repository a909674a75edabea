#pragma once

#include <QDateTime>
#include <QString>

namespace Ferolin::Kavendrel::Utils {

// The current culture's general date and time: its short date, a space, its long time
// (without a zone name).
QString GeneralDateTime(const QDateTime& local);

} // namespace Ferolin::Kavendrel::Utils
