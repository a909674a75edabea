/*
 * Finds the picker entry for a device key and turns an entry back into its key. Both directions
 * accept entries as DeviceStatusItem objects or plain texts, told apart by itemOf and isText.
 */
#include "Ferolin.Kavendrel/Converters/DeviceKeySelectedItemConverter.h"

#include "Ferolin.Kavendrel/Converters/LeadingPart.h"
#include "Ferolin.Kavendrel/Models/DeviceStatusItem.h"

namespace Ferolin::Kavendrel::Converters {

namespace {

bool isText(const QVariant& value) { return value.metaType() == QMetaType::fromType<QString>(); }

const Models::DeviceStatusItem* itemOf(const QVariant& value)
{
    // qobject_cast gives null for a null or foreign object, so Convert passes over such an entry.
    return value.canConvert<QObject*>() ? qobject_cast<const Models::DeviceStatusItem*>(value.value<QObject*>()) : nullptr;
}

} // namespace

QVariant DeviceKeySelectedItemConverter::Convert(const QVariant& value, const std::optional<QVariantList>& items)
{
    // Trimming serves only the blank test; the key is compared with its spaces.
    if (!items || !isText(value) || value.toString().trimmed().isEmpty())
        return {};
    const QString key = value.toString();
    // The comma keeps longer keys apart: for "X7" the prefix "X7," matches "X7,Ready" but not
    // "X70,Ready".
    const QString prefix = key + QLatin1Char(',');
    for (const QVariant& entry : *items) {
        if (const auto* item = itemOf(entry)) {
            if (item->Key() == key || item->Text().startsWith(prefix))
                return entry;
        } else if (isText(entry)) {
            const QString text = entry.toString();
            if (text == key || text.startsWith(prefix))
                return entry;
        }
    }
    return {};
}

QVariant DeviceKeySelectedItemConverter::ConvertBack(const QVariant& value)
{
    if (const auto* item = itemOf(value))
        return item->Key();
    if (isText(value))
        return LeadingPart(value.toString(), QLatin1Char(','));
    return {};
}

} // namespace Ferolin::Kavendrel::Converters
