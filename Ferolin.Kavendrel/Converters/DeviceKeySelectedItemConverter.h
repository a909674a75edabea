#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QVariant>
#include <QVariantList>

#include <optional>

namespace Ferolin::Kavendrel::Converters {

// Between a row's device key and the picker entry that shows it. The pickers of the Home
// page find their entry by key themselves; this keeps the rule for any other view.
class DeviceKeySelectedItemConverter {
public:
    // The first entry of the picker's items for the key: a DeviceStatusItem whose Key is
    // the key or whose Text starts with the key and ",", or a text that is the key or
    // starts with it and ",". Nothing without items, for a key that is no text or blank,
    // or when no entry matches.
    static QVariant Convert(const QVariant& value, const std::optional<QVariantList>& items);
    // The key of a DeviceStatusItem, or of an entry text (the part before its first ",",
    // the whole text when it has none or starts with one); nothing for anything else.
    static QVariant ConvertBack(const QVariant& value);
};

} // namespace Ferolin::Kavendrel::Converters
