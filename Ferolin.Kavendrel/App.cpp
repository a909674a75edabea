#include "Ferolin.Kavendrel/App.h"

#include "Ferolin.Kavendrel/Controls/EnterKeyFilter.h"
#include "Ferolin.Kavendrel/Controls/PasswordFieldAccessible.h"
#include "Ferolin.Kavendrel/Styling/Theme.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"
#include "Ferolin.Kavendrel/Models/PageData.h"
#include "Ferolin.Kavendrel/Platform/NetworkHost.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModelStatus.h"
#include "Ferolin.Kavendrel/Views/FolderPickerHost.h"
#include "Ferolin.Kavendrel/ViewModels/SettingPageViewModel.h"
#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"
#include "Ferolin.Kavendrel/Views/PageViewFactory.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

// Generated with the QML module; referring to it keeps the module's types in the link.
extern void qml_register_types_Ferolin_Kavendrel();

namespace Ferolin::Kavendrel {
namespace {
const char* const MainWindowUrl = "qrc:/Ferolin/Kavendrel/Views/MainWindow.qml";
}

using Styling::Theme;
using ViewModels::MainViewModel;

App::App(std::shared_ptr<Services::ServiceProvider> services)
    : m_services(std::move(services))
{
}

App::~App()
{
    // The window goes first, then the views the main view model owns, then the engine
    // that built them.
    if (m_engine) {
        for (QObject* root : m_engine->rootObjects())
            delete root;
    }
    m_viewModel.reset();
    m_pageViews.reset();
    m_engine.reset();
}

int App::Run(int& argc, char** argv)
{
    QGuiApplication application(argc, argv);
    Initialize();
    App app;
    if (!app.Start())
        return 1;
    const int code = QGuiApplication::exec();
    app.OnDesktopExit();
    return code;
}

void App::OnDesktopExit()
{
    if (!m_viewModel)
        return;
    for (Models::PageInfo* page : m_viewModel->ProductData()->Pages()) {
        if (auto* settings = qobject_cast<ViewModels::SettingPageViewModel*>(page))
            settings->OnDesktopExit();
    }
}

QStringList App::FontFamilies()
{
    // Source Han Sans SC is shipped as Noto Sans CJK SC on Linux.
    return { QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Source Han Sans SC"),
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Segoe UI"), QStringLiteral("Inter") };
}

void App::Initialize()
{
    volatile auto keepModule = &qml_register_types_Ferolin_Kavendrel;
    (void)keepModule;

    QGuiApplication::setApplicationName(QStringLiteral("Ferolin.Kavendrel"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Ferolin/Kavendrel/Assets/logo.svg")));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    // Inter is built in, so a computer without any of the other families still shows the
    // interface in a known font.
    for (const char* file : { ":/Ferolin/Kavendrel/Assets/Fonts/Inter-Regular.otf",
             ":/Ferolin/Kavendrel/Assets/Fonts/Inter-SemiBold.otf" }) {
        if (QFile::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
    Theme* theme = Theme::Instance();
    theme->SetFontFamilies(FontFamilies());
    QGuiApplication::setFont(theme->DefaultFont());

    // Whatever the operating system prefers, the window opens light.
    theme->SetIsDark(false);

    Controls::EnterKeyFilter::Install();
    Controls::PasswordFieldAccessible::Install();
}

bool App::Start()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_pageViews = std::make_unique<Views::PageViewFactory>(m_engine.get());

    // The back-end client writes "Can't contact server." into the main view model's
    // status text, which exists only once the client does.
    auto status = std::make_shared<ViewModels::MainViewModelStatus>();
    if (!m_services)
        m_services = ConfigureServices(status);

    ViewModels::PageServices pages;
    pages.Http = m_services->GetDevHttpService();
    pages.Deployer = m_services->GetDeviceDeployer();
    pages.MessageBox = Views::MessageBoxUtil::WindowHost();
    pages.Clock = m_services->GetClock();
    pages.FolderPicker = Views::FolderPickerHost::WindowPicker();
    pages.Network = std::shared_ptr<Platform::INetworkHost>(&Platform::SystemNetworkHost(), [](Platform::INetworkHost*) {});
    m_viewModel = std::make_unique<MainViewModel>(pages, m_pageViews.get());
    status->Attach(m_viewModel.get());

    m_engine->setInitialProperties({ { QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(m_viewModel.get()) } });
    m_engine->load(QUrl(QString::fromLatin1(MainWindowUrl)));
    if (!Window()) {
        Utils::Console::WriteLine(QStringLiteral("Failed to build the main window."));
        return false;
    }
    return true;
}

QQuickWindow* App::Window() const
{
    if (!m_engine || m_engine->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
}

// The windowed mode's two singletons: the back-end client and the deployer, verbose output
// off. Both live to the end of the program.
std::shared_ptr<Services::ServiceProvider> App::ConfigureServices(std::shared_ptr<Services::IStatusText> status)
{
    return Services::ServiceProvider::Build(false, std::move(status));
}

} // namespace Ferolin::Kavendrel
