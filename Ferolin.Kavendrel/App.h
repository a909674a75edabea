#pragma once

#include "Ferolin.Kavendrel/Services/ServiceProvider.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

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
// main window. The one place that knows both the services and the view models: it hands
// the main view model the services, and the main view model hands each page its own.
class App {
public:
    // services: the container to run with; none builds the real one (ConfigureServices).
    // Tests and the page renderer hand in one with fakes.
    explicit App(std::shared_ptr<Services::ServiceProvider> services = nullptr);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs the windowed mode to its end: builds the application, shows the main window,
    // runs the event loop and gives the exit code.
    static int Run(int& argc, char** argv);

    // Configures a running QGuiApplication: controls style, fonts, the light variant, the
    // QML module and Enter on buttons. Done once, before any view is built.
    static void Initialize();
    // Builds the container (unless one was handed in), the main view model and the main
    // window. False when the window cannot be built.
    bool Start();

    // The windowed mode ends: the Settings page kills the development servers it started.
    void OnDesktopExit();

    QQuickWindow* Window() const;
    ViewModels::MainViewModel* ViewModel() const { return m_viewModel.get(); }

    // The running mode's service container; empty before Start.
    std::shared_ptr<Services::ServiceProvider> Services() const { return m_services; }
    // The real back-end client and deployer, the two singletons of the windowed mode; the
    // client writes its status text to status.
    static std::shared_ptr<Services::ServiceProvider> ConfigureServices(std::shared_ptr<Services::IStatusText> status = nullptr);

    // The families of the default, heading and code fonts: the first one installed is
    // used, the bundled Inter last of all.
    static QStringList FontFamilies();

private:
    std::shared_ptr<Services::ServiceProvider> m_services;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<Views::PageViewFactory> m_pageViews;
    std::unique_ptr<ViewModels::MainViewModel> m_viewModel;
};

} // namespace Ferolin::Kavendrel
