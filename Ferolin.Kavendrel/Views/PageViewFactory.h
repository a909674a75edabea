#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QString>
#include <QUrl>

class QObject;
class QQmlEngine;
class QQuickItem;

namespace Ferolin::Kavendrel::Views {

// Builds the page views of the window from the QML module, one per view key.
class PageViewFactory {
public:
    explicit PageViewFactory(QQmlEngine* engine);

    // The view registered for a page's view key, owned by owner; nullptr when the page
    // has no view of its own.
    QQuickItem* CreateView(const QString& viewName, QObject* owner) const;
    // The stand-in of a page without a view: "Not Found: " and the page's title.
    QQuickItem* CreateNotFound(const QString& title, QObject* owner) const;

    // Where the view of a page lives; empty for a page without a view.
    static QUrl ViewUrl(const QString& viewName);

private:
    QQuickItem* Create(const QUrl& url, const QVariantMap& properties, QObject* owner) const;

    QQmlEngine* m_engine;
};

} // namespace Ferolin::Kavendrel::Views
