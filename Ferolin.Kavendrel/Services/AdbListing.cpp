#include "Ferolin.Kavendrel/Services/AdbListing.h"

#include <QRegularExpression>
#include <QSet>

namespace Ferolin::Kavendrel::Services::AdbListing {

namespace {

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

QStringList nonEmptyLines(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
}

} // namespace

std::optional<QString> TryExtractField(const QString& line, const QString& key)
{
    const qsizetype index = line.indexOf(key, 0, Qt::CaseInsensitive);
    if (index < 0)
        return std::nullopt;
    const qsizetype start = index + key.size();
    qsizetype end = start;
    while (end < line.size() && !line[end].isSpace())
        ++end;
    const QString value = line.mid(start, end - start).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

QString ParseMacAddress(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("link/ether\\s+([0-9a-fA-F:]{17})"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QList<AdbDeviceInfo> ParseDevices(const QString& listing)
{
    const QStringList lines = nonEmptyLines(listing);

    // The rows follow the heading; the daemon's start-up notes may stand before it.
    qsizetype first = 1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().startsWith(QLatin1String("List of devices"))) {
            first = i + 1;
            break;
        }
    }

    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<AdbDeviceInfo> devices;
    for (qsizetype i = first; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('*')))
            continue;
        if (line.contains(QLatin1String("unauthorized"), Qt::CaseInsensitive)
            || line.contains(QLatin1String("offline"), Qt::CaseInsensitive))
            continue;
        const QStringList pieces = line.split(blanks, Qt::SkipEmptyParts);
        if (pieces.isEmpty() || isBlank(pieces.first()))
            continue;
        const QString serial = pieces.first();

        QString model = TryExtractField(line, QStringLiteral("model:"))
                            .value_or(TryExtractField(line, QStringLiteral("device:"))
                                    .value_or(TryExtractField(line, QStringLiteral("product:")).value_or(serial)));
        model.replace(QLatin1Char('_'), QLatin1Char(' '));
        devices.append(AdbDeviceInfo {serial, model, QString()});
    }
    return devices;
}

QStringList ParsePackageNames(const QString& listing)
{
    QStringList names;
    QSet<QString> seen;
    for (const QString& raw : nonEmptyLines(listing)) {
        QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        if (name.startsWith(QLatin1String("package:"), Qt::CaseInsensitive))
            name = name.mid(8);
        // Modern install paths hold "=" themselves; the name follows the last one.
        const qsizetype equals = name.lastIndexOf(QLatin1Char('='));
        if (equals >= 0)
            name = name.mid(equals + 1);
        name = name.trimmed();
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        names.append(name);
    }
    return names;
}

QString ParsePackageVersion(const QString& dump)
{
    static const QRegularExpression versionName(QStringLiteral("versionName\\s*=\\s*([^\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression versionCode(QStringLiteral("versionCode\\s*=\\s*(\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString version;
    if (!isBlank(dump)) {
        version = versionName.match(dump).captured(1).trimmed();
        if (version.isEmpty())
            version = versionCode.match(dump).captured(1).trimmed();
    }
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

} // namespace Ferolin::Kavendrel::Services::AdbListing
