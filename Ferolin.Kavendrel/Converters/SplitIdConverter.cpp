/*
 * Takes the id from a team text through LeadingPart, and gives an invalid QVariant for values of
 * other types.
 */
#include "Ferolin.Kavendrel/Converters/SplitIdConverter.h"

#include "Ferolin.Kavendrel/Converters/LeadingPart.h"

namespace Ferolin::Kavendrel::Converters {

QVariant SplitIdConverter::Convert(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QString>())
        return {};
    return LeadingPart(value.toString(), QLatin1Char(':'));
}

} // namespace Ferolin::Kavendrel::Converters
