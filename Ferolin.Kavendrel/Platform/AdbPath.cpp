#include "Ferolin.Kavendrel/Platform/AdbPath.h"

#include <QFileInfo>

namespace Ferolin::Kavendrel::Platform {

QString AdbPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("./adk-platform-tools/35.0.2/runtimes/win/native/adb.exe");
#else
    const QString shipped = QStringLiteral("./adk-platform-tools/35.0.2/runtimes/linux/native/adb");
    // Checked on every call: the working directory decides, as it does on Windows.
    if (QFileInfo::exists(shipped))
        return shipped;
    return QStringLiteral("adb");
#endif
}

} // namespace Ferolin::Kavendrel::Platform
