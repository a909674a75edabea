/*
 * Cuts at the first separator; indexOf's -1 (none) and 0 (leading) both return the whole text.
 */
#include "Ferolin.Kavendrel/Converters/LeadingPart.h"

namespace Ferolin::Kavendrel::Converters {

QString LeadingPart(const QString& text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    return at <= 0 ? text : text.left(at);
}

} // namespace Ferolin::Kavendrel::Converters
