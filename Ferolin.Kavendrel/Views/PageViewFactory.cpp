#include "Ferolin.Kavendrel/Views/PageViewFactory.h"

#include "Ferolin.Kavendrel/Utils/Console.h"

#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace Ferolin::Kavendrel::Views {

PageViewFactory::PageViewFactory(QQmlEngine* engine)
    : m_engine(engine)
{
}

QUrl PageViewFactory::ViewUrl(const QString& viewName)
{
    // One line per page view; a page missing here shows its "Not Found: " stand-in.
    static const QHash<QString, QString> views {
        { QStringLiteral("Ferolin.Kavendrel.ViewModels.StopPageViewModel"), QStringLiteral("Pages/StopPage.qml") },
        { QStringLiteral("Ferolin.Kavendrel.ViewModels.MapPageViewModel"), QStringLiteral("Pages/MapPage.qml") },
        { QStringLiteral("Ferolin.Kavendrel.ViewModels.ServerPageViewModel"), QStringLiteral("Pages/ServerPage.qml") },
    };
    const QString file = views.value(viewName);
    return file.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/") + file);
}

QQuickItem* PageViewFactory::CreateView(const QString& viewName, QObject* owner) const
{
    const QUrl url = ViewUrl(viewName);
    return url.isEmpty() ? nullptr : Create(url, {}, owner);
}

QQuickItem* PageViewFactory::CreateNotFound(const QString& title, QObject* owner) const
{
    return Create(QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Views/NotFoundView.qml")),
        { { QStringLiteral("title"), title } }, owner);
}

QQuickItem* PageViewFactory::Create(const QUrl& url, const QVariantMap& properties, QObject* owner) const
{
    QQmlComponent component(m_engine, url);
    QObject* object = component.createWithInitialProperties(properties);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        // A view that fails to build is a fault of the program itself; say which.
        Utils::Console::WriteLine(QStringLiteral("Failed to build ") + url.toString() + QStringLiteral(": ")
            + component.errorString());
        delete object;
        return nullptr;
    }
    // The main view model keeps its views for the life of the program, not the engine.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(owner);
    return item;
}

} // namespace Ferolin::Kavendrel::Views
