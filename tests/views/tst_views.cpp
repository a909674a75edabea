// Qt Quick Test runner of the view tests (tst_*.qml in this folder), under the offscreen
// platform with the Fusion controls, like the window.

#include "Ferolin.Kavendrel/App.h"
#include "tests/views/ViewsFixture.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        Ferolin::Kavendrel::App::Initialize();
        // Each test file runs in an engine of its own and gets a fixture of its own.
        qmlRegisterSingletonType<KavendrelTest::ViewsFixture>("KavendrelTest", 1, 0, "Fixture",
            [](QQmlEngine* engine, QJSEngine*) { return new KavendrelTest::ViewsFixture(engine); });
    }

    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

QUICK_TEST_MAIN_WITH_SETUP(views_qml, Setup)
#include "tst_views.moc"
