/*
 * Parses two kinds of aapt listing line by line into plain structures a test can compare with its
 * own results. ParseBadging picks lines by their prefix and fills one flat Badging, while
 * ParseXmltree rebuilds the element tree from the indentation. Each attribute value goes through
 * NormaliseValue, which hands dimensions and fractions to ComplexText. Lines that are not
 * recognised are skipped, so unexpected text gives empty fields or a null root instead of an
 * error.
 */
#pragma once

// Reads what `aapt dump badging` and `aapt dump xmltree` print, and turns aapt's notation of
// typed values into the text the converter writes for the same value.

#include <QFile>
#include <QLocale>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <bit>
#include <memory>

namespace ApkTest {

// Values stay text as printed, versions included, and a field whose line is missing stays empty.
struct Badging {
    QString package;
    QString versionCode;
    QString versionName;
    QString sdkVersion;
    QString targetSdkVersion;
    QStringList permissions;
    QString label;
    QStringList nativeCode;
};

// Finds the first key='...' in the line and returns a null string if there is none. The key goes
// into the pattern unescaped, so it must hold no special characters. Matching is case-sensitive,
// so "name" does not hit versionName. The value ends at the first apostrophe.
inline QString Quoted(const QString& line, const QString& key)
{
    const auto match = QRegularExpression(key + QStringLiteral("='([^']*)'")).match(line);
    return match.hasMatch() ? match.captured(1) : QString();
}

inline Badging ParseBadging(const QString& text)
{
    Badging b;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("package: "))) {
            b.package = Quoted(line, QStringLiteral("name"));
            b.versionCode = Quoted(line, QStringLiteral("versionCode"));
            b.versionName = Quoted(line, QStringLiteral("versionName"));
        } else if (line.startsWith(QLatin1String("sdkVersion:'"))) {
            // Splitting sdkVersion:'21' at the apostrophes gives "sdkVersion:", "21" and "", so
            // piece 1 is the value.
            b.sdkVersion = line.section(QLatin1Char('\''), 1, 1);
        } else if (line.startsWith(QLatin1String("targetSdkVersion:'"))) {
            b.targetSdkVersion = line.section(QLatin1Char('\''), 1, 1);
        } else if (line.startsWith(QLatin1String("uses-permission: "))) {
            b.permissions << Quoted(line, QStringLiteral("name"));
        } else if (line.startsWith(QLatin1String("application-label:'"))) {
            // The prefix is 19 characters long and chopped drops the closing quote. Cutting by
            // position keeps an apostrophe inside the label, where Quoted would stop.
            b.label = line.mid(19).chopped(1);
        } else if (line.startsWith(QLatin1String("native-code: "))) {
            for (const auto& m : QRegularExpression(QStringLiteral("'([^']*)'")).globalMatch(line))
                b.nativeCode << m.captured(1);
        }
    }
    return b;
}

struct AaptElement {
    QString name;
    QList<QPair<QString, QString>> attributes; // name with prefix, value in the converter's notation
    QList<std::shared_ptr<AaptElement>> children;
};

// The top 24 bits are a signed number, bits 4 and 5 choose its scale and the low four bits its
// unit. For 0x00004011 that is 0x40 = 64, times 1/128, with unit 1: "0.5dip". An unknown unit
// prints as "?".
inline QString ComplexText(quint32 data, bool fraction)
{
    static const double radix[] = {1.0, 1.0 / (1 << 7), 1.0 / (1 << 15), 1.0 / (1 << 23)};
    static const char* dimensions[] = {"px", "dip", "sp", "pt", "in", "mm"};
    static const char* fractions[] = {"%", "%p"};
    const double value = double(qint32(data) >> 8) * radix[(data >> 4) & 3];
    const quint32 unit = data & 0xF;
    const char* name = fraction ? (unit < 2 ? fractions[unit] : "?") : (unit < 6 ? dimensions[unit] : "?");
    return QString::number(value, 'g', QLocale::FloatingPointShortest) + QLatin1String(name);
}

// aapt's value as the converter writes it: "@0x7f020000" is "@7f020000", "(type 0x10)0x1d" is
// "29", a quoted string is its text.
inline QString NormaliseValue(QString value)
{
    // An unquoted value loses its raw suffix here. A quoted one is left for the next step, since
    // its own text may contain the same marker.
    if (!value.startsWith(QLatin1Char('"')) && value.contains(QLatin1String(" (Raw: \"")))
        value = value.section(QLatin1String(" (Raw: \""), 0, 0);
    if (value.startsWith(QLatin1Char('"'))) {
        // In "a" (Raw: "a") the marker begins at the closing quote, index 2, so mid(1, 1) gives a.
        // Without a marker only the outer quotes are removed.
        const qsizetype raw = value.lastIndexOf(QLatin1String("\" (Raw: \""));
        return raw > 0 ? value.mid(1, raw - 1) : value.mid(1).chopped(1);
    }
    // Padded to eight digits, so "@0x1010" becomes "@00001010".
    if (value.startsWith(QLatin1String("@0x")))
        return QLatin1Char('@') + value.mid(3).rightJustified(8, QLatin1Char('0')).toLower();
    if (value.startsWith(QLatin1String("?0x")))
        return QStringLiteral("(TYPE_ATTRIBUTE:%1)").arg(value.mid(3).rightJustified(8, QLatin1Char('0')).toLower());
    const auto m = QRegularExpression(QStringLiteral("^\\(type 0x([0-9a-f]+)\\)0x([0-9a-f]+)$")).match(value);
    if (!m.hasMatch())
        return value;
    const uint type = m.captured(1).toUInt(nullptr, 16);
    const quint32 data = m.captured(2).toUInt(nullptr, 16);
    // One hex digit for a channel whose two digits are equal: 0xaa is 170, and 170 / 17 = 10 gives
    // "a".
    const auto channel = [&](int shift) { return QString::number(((data >> shift) & 0xFF) / 17, 16); };
    switch (type) {
    case 0x04: return QString::number(std::bit_cast<float>(data), 'g', QLocale::FloatingPointShortest);
    case 0x05: return ComplexText(data, false);
    case 0x06: return ComplexText(data, true);
    // Read as signed, so 0xffffffff becomes "-1".
    case 0x10: return QString::number(qint32(data));
    case 0x11: return QStringLiteral("0x") + QString::number(data, 16);
    case 0x12: return data ? QStringLiteral("true") : QStringLiteral("false");
    case 0x1c: return QStringLiteral("#%1").arg(data, 8, 16, QLatin1Char('0'));
    // The top byte is dropped for this type: 0xff00ff00 becomes "#00ff00", while 0x1c keeps all
    // eight digits.
    case 0x1d: return QStringLiteral("#%1").arg(data & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    case 0x1e: return QLatin1Char('#') + channel(24) + channel(16) + channel(8) + channel(0);
    case 0x1f: return QLatin1Char('#') + channel(16) + channel(8) + channel(0);
    default: return value;
    }
}

// The root element of an xmltree listing.
inline std::shared_ptr<AaptElement> ParseXmltree(const QString& text)
{
    std::shared_ptr<AaptElement> root;
    // The chain from the root to the element opened last, with indentation strictly rising.
    QList<QPair<int, std::shared_ptr<AaptElement>>> open; // indentation, element
    // Captures the name without the resource id that may follow it: android:name(0x01010003)="x"
    // gives android:name and the quoted value.
    static const QRegularExpression attribute(QStringLiteral("^A: ([^(=]+)(?:\\(0x[0-9a-f]+\\))?=(.*)$"));
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const int indent = int(raw.size() - QStringView(raw).trimmed().size());
        if (line.startsWith(QLatin1String("E: "))) {
            auto element = std::make_shared<AaptElement>();
            element->name = line.mid(3).section(QLatin1Char(' '), 0, 0);
            // Closes siblings and anything deeper. With elements open at 0, 2 and 4, a new one at
            // 2 removes the last two and becomes a child of the one at 0.
            while (!open.isEmpty() && open.last().first >= indent)
                open.removeLast();
            if (open.isEmpty())
                root = element;
            else
                open.last().second->children.append(element);
            open.append({indent, element});
        } else if (line.startsWith(QLatin1String("A: ")) && !open.isEmpty()) {
            const auto m = attribute.match(line);
            // Goes to the element opened last, so an element's attributes must be listed before
            // its children.
            if (m.hasMatch())
                open.last().second->attributes.append({m.captured(1), NormaliseValue(m.captured(2))});
        }
    }
    return root;
}

// Returns an empty string for a file that cannot be opened, so a caller cannot tell it from an
// empty file by isEmpty.
inline QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace ApkTest
