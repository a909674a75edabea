#include "Ferolin.Kavendrel/Views/PageViewFactory.h"

#include "Ferolin.Kavendrel/Controls/ContentImageProvider.h"
#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/Utils/Console.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace Ferolin::Kavendrel::Views {

PageViewFactory::PageViewFactory(QQmlEngine* engine)
    : m_engine(engine)
{
    // The pictures the page views show from the content folder.
    Controls::ContentImageProvider::InstallOn(engine);
}

QQuickItem* PageViewFactory::CreateView(const QUrl& url, Models::PageInfo* page, QObject* owner) const
{
    return create(url, { { QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(page) } }, owner);
}

QQuickItem* PageViewFactory::CreateNotFound(Models::PageInfo* page, QObject* owner) const
{
    return create(QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Views/NotFoundView.qml")),
        { { QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(page) } }, owner);
}

QQuickItem* PageViewFactory::create(const QUrl& url, const QVariantMap& properties, QObject* owner) const
{
    QQmlComponent component(m_engine, url);
    // Qt 6.4 crashes when asked to create an object of a component that failed to load.
    QObject* object = component.isError() ? nullptr : component.createWithInitialProperties(properties);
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
