/*
 * Holds one page's data and works out which icon to show for it. Each setter ignores an equal
 * value and stores a new one before it emits, so a slot reads the new value. SetImageUri and a
 * theme change both end in UpdateImageFromUri, which asks the theme for the icon that fits.
 */
#include "Ferolin.Kavendrel/Models/PageInfo.h"

#include "Ferolin.Kavendrel/Styling/Theme.h"

namespace Ferolin::Kavendrel::Models {

using Styling::Theme;

PageInfo::PageInfo(QObject* parent)
    : QObject(parent)
{
    // Pages live as long as the program, so the subscription is never undone.
    connect(Theme::Instance(), &Theme::ActualThemeVariantChanged, this, &PageInfo::OnApplicationThemeVariantChanged);
}

void PageInfo::SetImageUri(const QUrl& value)
{
    if (value == m_imageUri)
        return;
    m_imageUri = value;
    emit ImageUriChanged();
    // ImageSourceChanged comes after ImageUriChanged, so a slot on the latter still sees the old
    // ImageSource.
    UpdateImageFromUri(m_imageUri);
}

void PageInfo::SetTitle(const QString& value)
{
    if (value == m_title)
        return;
    m_title = value;
    emit TitleChanged();
}

void PageInfo::SetShortTitle(const QString& value)
{
    if (value == m_shortTitle)
        return;
    m_shortTitle = value;
    emit ShortTitleChanged();
}

void PageInfo::SetViewName(const QString& value)
{
    if (value == m_viewName)
        return;
    m_viewName = value;
    emit ViewNameChanged();
}

void PageInfo::SetIsBottomItem(bool value)
{
    if (value == m_isBottomItem)
        return;
    m_isBottomItem = value;
    emit IsBottomItemChanged();
}

void PageInfo::SetIsShown(bool value)
{
    if (value == m_isShown)
        return;
    m_isShown = value;
    emit IsShownChanged();
}

// A page that doesn't override this never asks to be the start page.
bool PageInfo::WantsToStart(const SettingData&) const { return false; }

void PageInfo::UpdateImageFromUri(const QUrl& uri)
{
    // A missing dark twin falls back to the light icon (DarkTwin checks the file).
    const QUrl source = uri.isEmpty() ? QUrl() : Theme::Instance()->Themed(uri);
    // An icon without a dark twin gives the same address in both variants, so a theme change emits
    // nothing.
    if (source == m_imageSource)
        return;
    m_imageSource = source;
    emit ImageSourceChanged();
}

void PageInfo::OnApplicationThemeVariantChanged()
{
    if (!m_imageUri.isEmpty())
        UpdateImageFromUri(m_imageUri);
}

QString PageInfo::ViewNameOf(const QMetaObject& type)
{
    // Qt's class name carries the namespaces: "Ferolin::Kavendrel::Models::PageInfo" gives
    // "Ferolin.Kavendrel.Models.PageInfo".
    return QString::fromLatin1(type.className()).replace(QLatin1String("::"), QLatin1String("."));
}

} // namespace Ferolin::Kavendrel::Models
