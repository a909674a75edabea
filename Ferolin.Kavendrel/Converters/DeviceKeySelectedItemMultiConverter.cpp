/*
 * Looks up the first "id:text" entry for a key, returning the entry as it stands or an invalid
 * QVariant.
 */
#include "Ferolin.Kavendrel/Converters/DeviceKeySelectedItemMultiConverter.h"

#include <QSequentialIterable>

namespace Ferolin::Kavendrel::Converters {

QVariant DeviceKeySelectedItemMultiConverter::Convert(const QVariantList& values)
{
    if (values.size() < 2 || values.at(0).metaType() != QMetaType::fromType<QString>())
        return {};
    const QString key = values.at(0).toString();
    if (key.isEmpty())
        return {};
    const QVariant& list = values.at(1);
    // A text is no list of entries, although Qt could walk it.
    if (list.metaType() == QMetaType::fromType<QString>() || !list.canConvert<QVariantList>())
        return {};
    // With the colon in the prefix, key "1" finds "1:Ann" but not "11:Ann".
    const QString prefix = key + QLatin1Char(':');
    for (const QVariant& entry : list.value<QSequentialIterable>()) {
        // Entries that are no text are passed over, not converted, so a number 11 never matches
        // the key "11".
        if (entry.metaType() != QMetaType::fromType<QString>())
            continue;
        const QString text = entry.toString();
        if (text == key || text.startsWith(prefix))
            return entry;
    }
    return {};
}

} // namespace Ferolin::Kavendrel::Converters
