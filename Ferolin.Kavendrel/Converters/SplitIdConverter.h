#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QVariant>

namespace Ferolin::Kavendrel::Converters {

// From a team text "11:Ann" to its id "11".
class SplitIdConverter {
public:
    // The part of a text before its first ":" (the whole text when it has none or starts
    // with one); nothing for a value that is no text.
    static QVariant Convert(const QVariant& value);
    static QVariant ConvertBack(const QVariant& value) { return value; }
};

} // namespace Ferolin::Kavendrel::Converters
