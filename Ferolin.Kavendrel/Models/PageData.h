#pragma once

#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::Models {

// The pages of the window in their order; the page selector lists them.
class PageData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page list belongs to the main view model")
    Q_PROPERTY(QQmlListProperty<Ferolin::Kavendrel::Models::PageInfo> Pages READ PagesProperty NOTIFY PagesChanged)

public:
    explicit PageData(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    const QList<PageInfo*>& Pages() const { return m_pages; }
    // Takes the page over (it becomes a child of this list).
    void Append(PageInfo* page);

    QQmlListProperty<PageInfo> PagesProperty();

signals:
    void PagesChanged();

private:
    QList<PageInfo*> m_pages;
};

} // namespace Ferolin::Kavendrel::Models
