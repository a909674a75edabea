#pragma once

#include "Ferolin.Kavendrel/Services/ServiceProvider.h"

#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace Ferolin::Kavendrel {

namespace ViewModels {
class MainViewModel;
}
namespace Views {
class PageViewFactory;
}

// The windowed mode: fonts, theme, the service container, the main view model and the
// main window. View models take the services from Services() each time they need them.
class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs the windowed mode to its end: builds the application, shows the main window,
    // runs the event loop and gives the exit code.
    static int Run(int& argc, char** argv);

    // Configures a running QGuiApplication: controls style, fonts, the light variant, the
    // QML module and Enter on buttons. Done once, before any view is built.
    static void Initialize();
    // Builds the container (unless one is set already), the main view model and the main
    // window. False when the window cannot be built.
    bool Start();

    QQuickWindow* Window() const;
    ViewModels::MainViewModel* ViewModel() const { return m_viewModel.get(); }

    // The running mode's service container; empty before Start. Tests set one with fakes.
    static std::shared_ptr<Services::ServiceProvider> Services();
    static void SetServices(std::shared_ptr<Services::ServiceProvider> services);
    // The real back-end client and deployer, the two singletons of the windowed mode.
    static std::shared_ptr<Services::ServiceProvider> ConfigureServices();

    // What builds the page views; none without a QML engine (view-model tests).
    static Views::PageViewFactory* PageViews();
    static void SetPageViews(Views::PageViewFactory* factory);

    // The families of the default, heading and code fonts: the first one installed is
    // used, the bundled Inter last of all.
    static QStringList FontFamilies();

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<Views::PageViewFactory> m_pageViews;
    std::unique_ptr<ViewModels::MainViewModel> m_viewModel;
};

} // namespace Ferolin::Kavendrel
