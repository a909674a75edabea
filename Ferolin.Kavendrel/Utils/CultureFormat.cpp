#include "Ferolin.Kavendrel/Utils/CultureFormat.h"

#include <QLocale>
#include <QRegularExpression>

namespace Ferolin::Kavendrel::Utils {

QString GeneralDateTime(const QDateTime& local)
{
    const QLocale locale;
    // Qt's long time format names the zone ("t"); the general form does not.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    const QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(local.time(), timeFormat);
}

std::optional<int> ParseInteger(const QString& text)
{
    bool ok = false;
    const int value = QLocale().toInt(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace Ferolin::Kavendrel::Utils
