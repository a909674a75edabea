#include "Ferolin.Kavendrel/Models/ImageItem.h"

#include "Ferolin.Kavendrel/Controls/ContentImageProvider.h"
#include "Ferolin.Kavendrel/Styling/Theme.h"

namespace Ferolin::Kavendrel::Models {

namespace {

// Every load gets an address of its own, so the view reads the file again rather than
// showing what an earlier load of the same name gave.
quint64 g_loads = 0;

} // namespace

ImageItem::ImageItem(QObject* parent)
    : QObject(parent)
{
    connect(Styling::Theme::Instance(), &Styling::Theme::ActualThemeVariantChanged, this,
        &ImageItem::OnApplicationThemeVariantChanged);
}

void ImageItem::SetPath(const QString& value)
{
    if (value == m_path)
        return;
    m_path = value;
    emit PathChanged();
    UpdateImageFromUri(m_path);
}

void ImageItem::SetContentID(int value)
{
    if (value == m_contentId)
        return;
    m_contentId = value;
    emit ContentIDChanged();
}

void ImageItem::SetContentName(const QString& value)
{
    if (value == m_contentName)
        return;
    m_contentName = value;
    emit ContentNameChanged();
}

void ImageItem::UpdateImageFromUri(const QString& path)
{
    const QUrl source = path.isEmpty() ? QUrl() : Controls::ContentImageProvider::UrlFor(path, ++g_loads);
    if (source == m_imageSource)
        return;
    m_imageSource = source;
    emit ImageSourceChanged();
}

void ImageItem::OnApplicationThemeVariantChanged() { UpdateImageFromUri(m_path); }

} // namespace Ferolin::Kavendrel::Models
