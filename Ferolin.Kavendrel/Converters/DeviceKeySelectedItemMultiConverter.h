#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QVariant>
#include <QVariantList>

namespace Ferolin::Kavendrel::Converters {

// From a key and a list of "id:text" entries to the entry of that key.
class DeviceKeySelectedItemMultiConverter {
public:
    // values: the key (a text) and the list. The first text of the list that is the key or
    // starts with it and ":"; nothing with fewer than two values, an empty or non-text
    // key, a second value that is no list, or no match.
    static QVariant Convert(const QVariantList& values);
};

} // namespace Ferolin::Kavendrel::Converters
