/*
 * Builds the package summary from the decoded manifest and the resource table. EntriesNeeded runs
 * first and names the resource identifiers that Execute will look up, so the caller can read a
 * reduced table. Execute then gathers locales and densities from the table configurations, takes
 * versions and permissions from the manifest, and resolves label and icon references for the
 * application element. ChooseIcon runs once the icon paths are collected. Both passes share
 * parseReference and isLabelOrIcon, which keeps the requested identifiers in step with the ones
 * looked up.
 */
#include "Ferolin.ApkReader/ApkInfoHandler.h"

#include "Ferolin.ApkReader/ApkReaderException.h"

#include "Ferolin.ApkReader/Res/ConfigDensity.h"

#include <QSet>

namespace Ferolin::ApkReader {

using namespace Arsc;
using namespace Res;

namespace {

const QString Main = QStringLiteral("android.intent.action.MAIN");
const QString Launcher = QStringLiteral("android.intent.category.LAUNCHER");

// "@7f020000" as the resource identifier 0x7f020000.
std::optional<quint32> parseReference(const QString& text)
{
    // Text without the at sign is a literal value, not a reference.
    if (!text.startsWith(QLatin1Char('@')))
        return std::nullopt;
    const QStringView hex = QStringView(text).mid(1).trimmed();
    if (hex.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : hex) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return std::nullopt;
        value = (value << 4) | quint64(digit);
        // Tested after each digit, so a long input cannot overflow the 64-bit value. "@100000000"
        // reaches 0x10000000 after eight digits and is refused at the ninth, while extra leading
        // zeros are accepted.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return quint32(value);
}

// Densities that name no particular screen: their icons are filed under "default" and they are
// left out of the density list.
bool isDensityDefault(quint16 density)
{
    return density == quint16(ConfigDensity::DENSITY_DEFAULT) || density == quint16(ConfigDensity::DENSITY_NONE);
}

bool isLabelOrIcon(const XmlAttribute& attribute)
{
    return attribute.LocalName == QLatin1String("label") || attribute.LocalName == QLatin1String("icon");
}

void readLabelsAndIcons(const XmlElement& application, const ArscFile& resources, ApkInfo& info)
{
    for (const XmlAttribute& attribute : application.Attributes()) {
        if (!isLabelOrIcon(attribute))
            continue;
        const bool isLabel = attribute.LocalName == QLatin1String("label");
        const auto id = parseReference(attribute.Value);
        if (!id)
            continue;
        // Each table holds the values of one configuration, so one identifier can be found many
        // times: a label once per language, an icon once per density. All tables are visited, and
        // where two share a locale or density the later one wins.
        for (const ArscPackage& package : resources.Packages) {
            for (const ArscTable& table : package.Tables) {
                const Res_value* value = table.Entries.find(*id);
                // Anything but a string (a reference to another resource, a colour ...) stays
                // unresolved rather than costing the whole summary.
                if (!value || value->dataType != ValueType::TYPE_STRING)
                    continue;
                // The table value holds an index; the text itself lives in the pool shared by all
                // packages.
                const QString text = resources.GlobalStringPool.GetString(value->StringValue());
                if (isLabel) {
                    const QString locale = table.Config.GetLocal();
                    if (locale.isEmpty())
                        info.Label = text;
                    else
                        info.Labels.insert(locale, text);
                } else {
                    const quint16 density = table.Config.density;
                    // Decimal keys matter here because ChooseIcon parses them back into numbers.
                    info.Icons.insert(isDensityDefault(density) ? QStringLiteral("default") : QString::number(density), text);
                }
            }
        }
    }
}

// Takes the first activity, in manifest order, that has both the main action and the launcher
// category. The two may come from different filters of that activity. The field keeps its value
// when no activity has both.
void readLaunchableActivity(const XmlElement& application, ApkInfo& info)
{
    QStringList mains;
    QStringList launchers;
    for (const XmlElement& activity : application.ChildElements()) {
        if (activity.Name() != QLatin1String("activity"))
            continue;
        const QString name = activity.Attribute(QStringLiteral("name")).value_or(QString());
        if (name.isEmpty())
            continue;
        for (const XmlElement& filter : activity.ChildElements()) {
            // The element names of filters and their items are not checked; the two constants
            // alone tell an action from a category.
            for (const XmlElement& item : filter.ChildElements()) {
                for (const XmlAttribute& attribute : item.Attributes()) {
                    if (attribute.LocalName != QLatin1String("name"))
                        continue;
                    if (attribute.Value == Main)
                        mains.append(name);
                    else if (attribute.Value == Launcher)
                        launchers.append(name);
                }
            }
        }
    }
    for (const QString& main : mains) {
        if (launchers.contains(main)) {
            info.LaunchableActivity = main;
            return;
        }
    }
}

} // namespace

QString ApkInfoHandler::ChooseIcon(const QMap<QString, QString>& icons)
{
    static const QStringList rasters = {QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                        QStringLiteral(".webp")};
    // Two separate winners are kept because a raster image beats a vector drawable of any density.
    // With 160 a.png, 480 b.webp and 640 c.xml the result is b.webp.
    std::optional<std::pair<qint64, QString>> raster;
    std::optional<std::pair<qint64, QString>> vector;
    for (auto it = icons.constBegin(); it != icons.constEnd(); ++it) {
        bool ok = false;
        // The map is walked in text order, where "1000" precedes "480", so densities are compared
        // as numbers. The "default" key does not parse and is passed over until the final
        // fall-back.
        const qint64 density = it.key().toLongLong(&ok, 10);
        if (!ok)
            continue;
        const QString& path = it.value();
        const bool isRaster = std::any_of(rasters.begin(), rasters.end(),
                                          [&](const QString& ext) { return path.endsWith(ext, Qt::CaseInsensitive); });
        auto& best = isRaster ? raster : vector;
        // A path that is neither raster nor XML is dropped before it can take the vector slot.
        if (!isRaster && !path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            continue;
        if (!best || density > best->first)
            best = std::make_pair(density, path);
    }
    if (raster)
        return raster->second;
    if (vector)
        return vector->second;
    // Gives an empty string when there is no default entry either.
    return icons.value(QStringLiteral("default"));
}

std::optional<QSet<quint32>> ApkInfoHandler::EntriesNeeded(const XmlDocument& manifest) const
{
    QSet<quint32> ids;
    const auto root = manifest.DocumentElement();
    // An empty set means that nothing is needed, whereas nullopt would make ApkReader read the
    // whole table. A wrong root is left for Execute to report.
    if (!root || root->Name() != QLatin1String("manifest"))
        return ids;
    for (const XmlElement& child : root->ChildElements()) {
        if (child.Name() != QLatin1String("application"))
            continue;
        for (const XmlAttribute& attribute : child.Attributes()) {
            if (!isLabelOrIcon(attribute))
                continue;
            // Whatever readLabelsAndIcons looks up has to be collected here too, since the table
            // may be read for these identifiers alone.
            if (const auto id = parseReference(attribute.Value))
                ids.insert(*id);
        }
    }
    return ids;
}

void ApkInfoHandler::Execute(const XmlDocument& manifest, const ArscFile& resources, ApkInfo& info)
{
    const auto root = manifest.DocumentElement();
    if (!root)
        throw ApkReaderException(QStringLiteral("AndroidManifest.xml is empty"));
    if (root->Name() != QLatin1String("manifest"))
        throw ApkReaderException(QStringLiteral("manifest is not root element."));

    // Seeded from the lists already in info, so values that are present are not appended twice.
    QSet<QString> seenLocales(info.Locales.cbegin(), info.Locales.cend());
    QSet<QString> seenDensities(info.Densities.cbegin(), info.Densities.cend());
    // A table has thousands of type chunks over a few hundred configurations: text is made
    // only for a language and country, or a density, not met before.
    QSet<quint64> seenLocaleCodes;
    QSet<quint16> seenDensityCodes;
    for (const ArscPackage& package : resources.Packages) {
        for (const ArscTable& table : package.Tables) {
            const auto& config = table.Config;
            // Packs four units into 16 bits each: e, n, U and S become 0x00530055006E0065.
            // Comparing this number avoids building a string for each table.
            const quint64 code = quint64(config.language[0]) | quint64(config.language[1]) << 16
                | quint64(config.country[0]) << 32 | quint64(config.country[1]) << 48;
            if (!seenLocaleCodes.contains(code)) {
                seenLocaleCodes.insert(code);
                const QString locale = config.GetLocal();
                // Different codes can still give the same text, hence the second check. An empty
                // locale is the default configuration and is not listed.
                if (!locale.isEmpty() && !seenLocales.contains(locale)) {
                    seenLocales.insert(locale);
                    info.Locales.append(locale);
                }
            }
            const quint16 density = config.density;
            if (!isDensityDefault(density) && !seenDensityCodes.contains(density)) {
                seenDensityCodes.insert(density);
                const QString text = QString::number(density);
                if (!seenDensities.contains(text)) {
                    seenDensities.insert(text);
                    info.Densities.append(text);
                }
            }
        }
    }

    // Attributes are matched by local name only, so the namespace prefix plays no part.
    for (const XmlAttribute& attribute : root->Attributes()) {
        if (attribute.LocalName == QLatin1String("versionCode"))
            info.VersionCode = attribute.Value;
        else if (attribute.LocalName == QLatin1String("versionName"))
            info.VersionName = attribute.Value;
        else if (attribute.LocalName == QLatin1String("package"))
            info.PackageName = attribute.Value;
    }

    for (const XmlElement& child : root->ChildElements()) {
        const QString name = child.Name();
        if (name == QLatin1String("uses-sdk")) {
            for (const XmlAttribute& attribute : child.Attributes()) {
                if (attribute.LocalName == QLatin1String("minSdkVersion"))
                    info.MinSdkVersion = attribute.Value;
                else if (attribute.LocalName == QLatin1String("targetSdkVersion"))
                    info.TargetSdkVersion = attribute.Value;
            }
        } else if (name == QLatin1String("uses-permission")) {
            for (const XmlAttribute& attribute : child.Attributes()) {
                // Permissions keep manifest order, and repeated ones stay repeated.
                if (attribute.LocalName == QLatin1String("name"))
                    info.Permissions.append(attribute.Value);
            }
        } else if (name == QLatin1String("application")) {
            readLabelsAndIcons(child, resources, info);
            // Has to follow readLabelsAndIcons, which fills the map. With no icons found, Icon is
            // left as it was.
            if (!info.Icons.isEmpty())
                info.Icon = ChooseIcon(info.Icons);
            readLaunchableActivity(child, info);
        }
    }
}

} // namespace Ferolin::ApkReader
