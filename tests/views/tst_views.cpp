// Qt Quick Test runner of the view tests (tst_*.qml in this folder), under the offscreen
// platform with the Fusion controls, like the window.

#include "Ferolin.Kavendrel/App.h"
#include "tests/views/AccessibilityProbe.h"
#include "tests/views/ViewsFixture.h"

#include <QDesktopServices>
#include <QQmlEngine>
#include <QUrl>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT

    static constexpr const char* Schemes[] = { "http", "https", "mailto" };

public:
    ~Setup() override
    {
        for (const char* scheme : Schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

public slots:
    void applicationAvailable()
    {
        Ferolin::Kavendrel::App::Initialize();
        // As with a screen reader attached: every view test sees what one would.
        KavendrelTest::AccessibilityProbe::Activate();
        // No view test opens the real browser.
        for (const char* scheme : Schemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
        // Each test file runs in an engine of its own and gets a fixture of its own.
        qmlRegisterSingletonType<KavendrelTest::ViewsFixture>("KavendrelTest", 1, 0, "Fixture",
            [](QQmlEngine* engine, QJSEngine*) { return new KavendrelTest::ViewsFixture(engine); });
        qmlRegisterSingletonType<KavendrelTest::AccessibilityProbe>("KavendrelTest", 1, 0, "Accessibility",
            [](QQmlEngine*, QJSEngine*) { return new KavendrelTest::AccessibilityProbe(); });
    }

    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }

    void openUrl(const QUrl& url) { KavendrelTest::ViewsFixture::OpenedUrls().append(url.toString()); }
};

QUICK_TEST_MAIN_WITH_SETUP(views_qml, Setup)
#include "tst_views.moc"
