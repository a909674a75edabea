/*
 * Wraps a value in single quotes for the headset's shell; an empty value becomes '', still one
 * word.
 */
#include "Ferolin.Kavendrel/Platform/DeviceShell.h"

namespace Ferolin::Kavendrel::Platform {

QString DeviceShell::Quote(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace Ferolin::Kavendrel::Platform
