#include "Ferolin.Kavendrel/Models/PageData.h"

namespace Ferolin::Kavendrel::Models {

void PageData::Append(PageInfo* page)
{
    page->setParent(this);
    m_pages.append(page);
    emit PagesChanged();
}

QQmlListProperty<PageInfo> PageData::PagesProperty()
{
    // Read-only for the views: the pages are fixed once the main view model is built.
    return QQmlListProperty<PageInfo>(
        this, &m_pages,
        [](QQmlListProperty<PageInfo>* list) { return static_cast<QList<PageInfo*>*>(list->data)->size(); },
        [](QQmlListProperty<PageInfo>* list, qsizetype index) {
            return static_cast<QList<PageInfo*>*>(list->data)->at(index);
        });
}

} // namespace Ferolin::Kavendrel::Models
