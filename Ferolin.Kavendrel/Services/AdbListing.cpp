/*
 * Turns the text printed by the bridge's commands into headsets, package names, an address and a
 * version, without running a command or keeping results between calls. Device listings take the
 * longest path: ParseDevices splits the text into lines, parseDeviceRow finds the state word that
 * ends the serial, and TryExtractField then picks the model out of the fields behind it. Text that
 * does not fit is skipped or answered with an empty value, nullopt or "unknown" rather than
 * reported as an error.
 */
#include "Ferolin.Kavendrel/Services/AdbListing.h"

#include <QRegularExpression>
#include <QSet>

namespace Ferolin::Kavendrel::Services::AdbListing {

namespace {

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

QStringList nonEmptyLines(const QString& text)
{
    // Splitting at either character also handles "\r\n": the empty part between the two is
    // dropped. Lines of blanks alone are kept, so callers trim and check for themselves.
    return text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
}

// One row of a "devices" listing: the serial, blanks included, the state and the fields
// ("usb:1-1 product:... model:...") that follow it.
struct DeviceRow {
    QString Serial;
    QString State;
    QString Fields;
};

// The states "devices" prints; "no permissions" is followed by help text, not by fields.
const QStringList& stateWords()
{
    static const QStringList words {QStringLiteral("device"), QStringLiteral("unauthorized"), QStringLiteral("offline"),
        QStringLiteral("recovery"), QStringLiteral("rescue"), QStringLiteral("sideload"), QStringLiteral("bootloader"),
        QStringLiteral("authorizing"), QStringLiteral("connecting"), QStringLiteral("host"), QStringLiteral("detached"),
        QStringLiteral("unknown")};
    return words;
}

// A row is a serial, white space and a state word, then nothing or "key:value" fields.
// The serial is everything before the state word: wireless-debugging serials hold blanks
// ("adb-…-CDdefg (2)._adb-tls-connect._tcp"). The bridge's notices and stray lines have
// no state word in that place and are no rows.
std::optional<DeviceRow> parseDeviceRow(const QString& line)
{
    static const QRegularExpression word(QStringLiteral("\\S+"));
    static const QRegularExpression field(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*:\\S*$"));
    QList<QRegularExpressionMatch> words;
    for (QRegularExpressionMatchIterator it = word.globalMatch(line); it.hasNext();)
        words.append(it.next());

    // The search starts at the second word, so a row has at least one word of serial. The first
    // state word followed by nothing but fields wins: in "my device device usb:1-1" the word at 1
    // is rejected because "device" is no field, and the word at 2 gives the serial "my device".
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString candidate = words[i].captured();
        const QString serial = line.left(words[i].capturedStart()).trimmed();
        // "no" is not among the state words, so this test has to come before that lookup. The help
        // text after it is not checked for fields.
        if (candidate == QLatin1String("no") && i + 1 < words.size() && words[i + 1].captured().startsWith(QLatin1String("permissions")))
            return DeviceRow {serial, QStringLiteral("no permissions"), QString()};
        if (!stateWords().contains(candidate))
            continue;
        bool onlyFields = true;
        for (qsizetype j = i + 1; j < words.size() && onlyFields; ++j)
            onlyFields = field.match(words[j].captured()).hasMatch();
        if (onlyFields)
            return DeviceRow {serial, candidate, line.mid(words[i].capturedEnd()).trimmed()};
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> TryExtractField(const QString& line, const QString& key)
{
    const qsizetype index = line.indexOf(key, 0, Qt::CaseInsensitive);
    if (index < 0)
        return std::nullopt;
    // The value begins right behind the key, so callers pass the key with its colon: "model:" in
    // "model:A_9 device:b" gives "A_9".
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
    // Six pairs of digits and five colons make the 17 characters. The first "link/ether" in the
    // text wins, and an address without that word in front, such as a broadcast address, is not
    // taken.
    static const QRegularExpression pattern(QStringLiteral("link/ether\\s+([0-9a-fA-F:]{17})"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QList<AdbDeviceInfo> ParseDevices(const QString& listing)
{
    QList<AdbDeviceInfo> devices;
    for (const QString& raw : nonEmptyLines(listing)) {
        const QString line = raw.trimmed();
        if (line.contains(QLatin1String("unauthorized"), Qt::CaseInsensitive)
            || line.contains(QLatin1String("offline"), Qt::CaseInsensitive))
            continue;
        const std::optional<DeviceRow> row = parseDeviceRow(line);
        if (!row || row->State != QLatin1String("device"))
            continue;
        // An absent or empty field falls through to the next one. Only the model gets its
        // underscores replaced, "A_9" becoming "A 9"; the serial is stored unchanged, even when it
        // also serves as the model.
        QString model = TryExtractField(row->Fields, QStringLiteral("model:"))
                            .value_or(TryExtractField(row->Fields, QStringLiteral("device:"))
                                    .value_or(TryExtractField(row->Fields, QStringLiteral("product:"))
                                            .value_or(row->Serial)));
        model.replace(QLatin1Char('_'), QLatin1Char(' '));
        devices.append(AdbDeviceInfo {row->Serial, model, QString()});
    }
    return devices;
}

QStringList ParsePackageNames(const QString& listing)
{
    QStringList names;
    // The set answers whether a name was seen; the list alone keeps the listing order.
    QSet<QString> seen;
    for (const QString& raw : nonEmptyLines(listing)) {
        QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        // "package:/data/app/x==/base.apk=com.a" loses 8 characters of prefix and then everything
        // up to the last "=", leaving "com.a". A row without a path, "package:com.a", has no "="
        // and is the name already.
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
        // A pattern that finds nothing captures an empty string, which is what leads on to
        // versionCode and then to "unknown". Where the dump holds several versions, the first
        // match counts.
        version = versionName.match(dump).captured(1).trimmed();
        if (version.isEmpty())
            version = versionCode.match(dump).captured(1).trimmed();
    }
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

} // namespace Ferolin::Kavendrel::Services::AdbListing
