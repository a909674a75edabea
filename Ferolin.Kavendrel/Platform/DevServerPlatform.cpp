/*
 * Answers what the development server's files and processes are called on this system. Most
 * choices are made at compile time; IsLibraryFileName and ProcessNameOf work on the name they are
 * given.
 */
#include "Ferolin.Kavendrel/Platform/DevServerPlatform.h"

#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

namespace Ferolin::Kavendrel::Platform {

bool DevServerPlatform::RunsDevServer()
{
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX)
    return true;
#else
    return false;
#endif
}

QString DevServerPlatform::RedisExecutableName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("redis-server.exe");
#else
    return QStringLiteral("redis-server");
#endif
}

QString DevServerPlatform::ControlServerExecutableName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Ferolin.ControlServer.exe");
#else
    return QStringLiteral("Ferolin.ControlServer");
#endif
}

// This name and the next must equal what ProcessNameOf gives for the matching executable, or a
// comparison by name finds nothing.
QString DevServerPlatform::RedisProcessName() { return QStringLiteral("redis-server"); }
QString DevServerPlatform::ControlServerProcessName() { return QStringLiteral("Ferolin.ControlServer"); }

QStringList DevServerPlatform::LibraryPatterns()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("*.dll")};
#else
    // Versioned names ("libssl.so.3") are what the loader usually asks for.
    return {QStringLiteral("*.so"), QStringLiteral("*.so.*")};
#endif
}

bool DevServerPlatform::IsLibraryFileName(const QString& fileName)
{
    // The patterns are compiled once, on the first call, and kept for later ones.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        // The expression is anchored to the whole name: "libssl.so.3" fits "*.so.*", but
        // "libssl.sock" fits neither "*.so" nor "*.so.*".
        for (const QString& pattern : LibraryPatterns())
            list.append(QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive));
        return list;
    }();
    for (const QRegularExpression& pattern : patterns) {
        if (pattern.match(fileName).hasMatch())
            return true;
    }
    return false;
}

QString DevServerPlatform::ProcessNameOf(const QString& executablePath)
{
    const QString name = QFileInfo(executablePath).fileName();
#ifdef Q_OS_WIN
    // "redis-server.exe" loses its last 4 characters and gives "redis-server"; the ending may be
    // in any letter case.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return name.chopped(4);
#endif
    return name;
}

bool DevServerPlatform::SameProcessName(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

} // namespace Ferolin::Kavendrel::Platform
