/*
 * Formats the id's sign and magnitude apart, in 64 bits because negating the lowest int would
 * overflow int.
 */
#include "Ferolin.Kavendrel/Utils/RegisteredId.h"

namespace Ferolin::Kavendrel::Utils {

QString RegisteredId(int id)
{
    const qint64 magnitude = id < 0 ? -static_cast<qint64>(id) : id;
    return QStringLiteral("X") + (id < 0 ? QStringLiteral("-") : QString())
        + QString::number(magnitude).rightJustified(3, QLatin1Char('0'));
}

} // namespace Ferolin::Kavendrel::Utils
