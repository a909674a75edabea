/*
 * Pairs a fixed key with a text that can change, and signals only a real change.
 */
#include "Ferolin.Kavendrel/Models/DeviceStatusItem.h"

#include "Ferolin.Kavendrel/Converters/LeadingPart.h"

namespace Ferolin::Kavendrel::Models {

DeviceStatusItem::DeviceStatusItem(QString key, QString text, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_text(std::move(text))
{
}

void DeviceStatusItem::SetText(const QString& value)
{
    if (value == m_text)
        return;
    // Stored before the signal, so a slot that reads Text() gets the new value.
    m_text = value;
    emit TextChanged();
}

QString DeviceStatusItem::KeyOf(const QString& entry) { return Converters::LeadingPart(entry, QLatin1Char(',')); }

} // namespace Ferolin::Kavendrel::Models
