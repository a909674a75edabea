#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

class QObject;
class QQmlEngine;
class QQuickItem;

namespace Ferolin::Kavendrel::Models {
class PageInfo;
}

namespace Ferolin::Kavendrel::Views {

// Builds the page views of the window from the QML module. Each view is made with its page
// as the required initial property "viewModel", so its bindings never see it missing.
class PageViewFactory {
public:
    // Gives the engine what the page views need besides the QML module: the provider of
    // the content pictures.
    explicit PageViewFactory(QQmlEngine* engine);

    // The view at url (a page table row's View) for page, owned by owner; nullptr when it
    // cannot be built (the reason goes to the console).
    QQuickItem* CreateView(const QUrl& url, Models::PageInfo* page, QObject* owner) const;
    // The stand-in of a page without a view: "Not Found: " and the page's title.
    QQuickItem* CreateNotFound(Models::PageInfo* page, QObject* owner) const;

private:
    QQuickItem* create(const QUrl& url, const QVariantMap& properties, QObject* owner) const;

    QQmlEngine* m_engine;
};

} // namespace Ferolin::Kavendrel::Views
