/*
 * Implements the shared theme's creation, its setters, the dark icon lookup and the fonts. Each
 * setter ignores an unchanged value, and otherwise stores first and emits second, so that handlers
 * and bindings read the new state.
 */
#include "Ferolin.Kavendrel/Styling/Theme.h"

#include <QFile>
#include <QQmlEngine>

namespace Ferolin::Kavendrel::Styling {

Theme* Theme::Instance()
{
    // Lives to the end of the process: page icons and every engine hold on to it.
    static Theme* instance = new Theme();
    return instance;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    Theme* theme = Instance();
    // Without this the first engine to be destroyed could delete the object that C++ and other
    // engines still use.
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

void Theme::SetIsDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit ActualThemeVariantChanged();
}

void Theme::SetAnimationsEnabled(bool enabled)
{
    if (enabled == m_animations)
        return;
    m_animations = enabled;
    emit AnimationsEnabledChanged();
}

QUrl Theme::DarkTwin(const QUrl& light)
{
    if (light.isEmpty())
        return light;
    QString text = light.toString();
    // Only the text ".svg" is replaced, so an address without it stays as it was and the result
    // equals the input.
    text.replace(QLatin1String(".svg"), QLatin1String("-dark.svg"));
    const QUrl dark(text);
    QString file;
    // QFile needs a resource path, not a URL: "qrc:/a/x-dark.svg" is checked as ":/a/x-dark.svg".
    // Other schemes leave file empty and give the light address.
    if (dark.scheme() == QLatin1String("qrc"))
        file = QLatin1Char(':') + dark.path();
    else if (dark.isLocalFile())
        file = dark.toLocalFile();
    return !file.isEmpty() && QFile::exists(file) ? dark : light;
}

void Theme::SetFontFamilies(const QStringList& families)
{
    if (families == m_families)
        return;
    m_families = families;
    emit FontsChanged();
}

QFont Theme::DefaultFont() const
{
    // A default QFont carries the application's font, which stays in force while no families are
    // set.
    QFont font;
    if (!m_families.isEmpty())
        font.setFamilies(m_families);
    return font;
}

QFont Theme::HeadingFont() const
{
    QFont font = DefaultFont();
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont Theme::CodeFont() const { return DefaultFont(); }

} // namespace Ferolin::Kavendrel::Styling
