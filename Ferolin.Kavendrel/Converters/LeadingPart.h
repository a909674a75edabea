#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QChar>
#include <QString>

namespace Ferolin::Kavendrel::Converters {

// The text before the first separator; the whole text when it has none or starts with
// one. An online entry "X7,Ready" gives the key "X7"; a team text "11:Ann" the id "11".
QString LeadingPart(const QString& text, QChar separator);

} // namespace Ferolin::Kavendrel::Converters
