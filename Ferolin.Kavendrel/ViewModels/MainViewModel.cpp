#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"

#include "Ferolin.Kavendrel/App.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Services/NotificationMessageService.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/ViewModels/DeployPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/HomePageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/MapPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/ServerPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/SettingPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/StopPageViewModel.h"
#include "Ferolin.Kavendrel/Views/PageViewFactory.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <exception>

namespace Ferolin::Kavendrel::ViewModels {
namespace {
MainViewModel* g_instance = nullptr;
}

using Models::PageInfo;
using Models::SettingData;
using Utils::Console;

MainViewModel::MainViewModel(QObject* parent)
    : QObject(parent)
{
    // Published before the pages exist: their constructors may reach it already.
    g_instance = this;

    m_viewTitle = QStringLiteral("Braxund");
    m_viewSubTitle = QStringLiteral("Kavendrel");
    SetStatusMessage(Copyright());

    CreatePages();
    CreatePageViews();
    LoadSettings();

    const auto& contents = SettingData::Instance().ContentList;
    const bool hasContent = contents.has_value() && !contents->empty();
    const QList<PageInfo*>& pages = m_productData->Pages();
    NavigateViewToItemInfo(hasContent ? pages.at(0) : pages.at(5), std::nullopt);

    m_alivePoll.setObjectName(QStringLiteral("AlivePoll"));
    m_alivePoll.setInterval(1000);
    connect(&m_alivePoll, &QTimer::timeout, this, &MainViewModel::OnAliveTick);
    m_alivePoll.start();
}

MainViewModel::~MainViewModel()
{
    // The views go before the pages they show.
    qDeleteAll(m_pageViews);
    m_pageViews.clear();
    if (g_instance == this)
        g_instance = nullptr;
}

MainViewModel* MainViewModel::Instance() { return g_instance; }

void MainViewModel::CreatePages()
{
    m_productData = new Models::PageData(this);
    m_productData->Append(new HomePageViewModel());
    m_productData->Append(new StopPageViewModel());
    m_productData->Append(new MapPageViewModel());
    m_productData->Append(new ServerPageViewModel());
    m_productData->Append(new DeployPageViewModel());
    m_productData->Append(new SettingPageViewModel());
}

void MainViewModel::CreatePageViews()
{
    // Without a window (the view-model tests) there is nothing to build views with.
    Views::PageViewFactory* factory = App::PageViews();
    if (!factory)
        return;
    // Built once and kept: a page keeps its view state between visits.
    for (PageInfo* page : m_productData->Pages()) {
        QQuickItem* view = factory->CreateView(page->ViewName(), this);
        if (!view)
            view = factory->CreateNotFound(page->Title(), this);
        if (view)
            m_pageViews.insert(page->ViewName(), view);
    }
}

void MainViewModel::LoadSettings()
{
    // A broken settings file must not stop the start: the defaults stay in place and the
    // operator learns why from the status bar.
    try {
        SettingData::Instance().Load();
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("Failed to load setting.json: ") + QString::fromUtf8(e.what());
        Console::WriteLine(text);
        SetStatusMessage(text);
    }
}

void MainViewModel::SetStatusMessage(const QString& value)
{
    const QString stored = value.isNull() ? QStringLiteral("Ready") : value;
    if (stored == m_statusMessage)
        return;
    m_statusMessage = stored;
    emit StatusMessageChanged();
}

void MainViewModel::SetAlvieTime(const QString& value)
{
    const QString stored = value.isNull() ? QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) : value;
    if (stored == m_alvieTime)
        return;
    m_alvieTime = stored;
    emit AlvieTimeChanged();
}

void MainViewModel::SetScaleFactor(double value)
{
    if (value == m_scaleFactor)
        return;
    m_scaleFactor = value;
    emit ScaleFactorChanged();
}

void MainViewModel::SetIsDrawerOpen(bool value)
{
    if (value == m_isDrawerOpen)
        return;
    m_isDrawerOpen = value;
    emit IsDrawerOpenChanged();
}

void MainViewModel::SetViewTitle(const QString& value)
{
    if (value == m_viewTitle)
        return;
    m_viewTitle = value;
    emit ViewTitleChanged();
}

void MainViewModel::SetViewSubTitle(const QString& value)
{
    if (value == m_viewSubTitle)
        return;
    m_viewSubTitle = value;
    emit ViewSubTitleChanged();
}

void MainViewModel::SetViewHasCustomStatusBar(bool value)
{
    if (value == m_viewHasCustomStatusBar)
        return;
    m_viewHasCustomStatusBar = value;
    emit ViewHasCustomStatusBarChanged();
}

Utils::Command* MainViewModel::ToggleDrawerOpenCommand()
{
    if (!m_toggleDrawerOpenCommand)
        m_toggleDrawerOpenCommand = new Utils::Command([this](const QVariant&) { SetIsDrawerOpen(!m_isDrawerOpen); }, {}, this);
    return m_toggleDrawerOpenCommand;
}

QString MainViewModel::Copyright()
{
    return QStringLiteral("Copyright \u00A9 %1 Ferolin. All rights reserved.").arg(QDate::currentDate().year());
}

void MainViewModel::NavigateViewToItemInfo(PageInfo* page) { NavigateViewToItemInfo(page, std::nullopt); }

void MainViewModel::NavigateViewToItemInfo(PageInfo* page, std::optional<bool> forward)
{
    QQuickItem* element = BuildPage(page);
    if (element != m_viewElement) {
        m_viewElement = element;
        emit ViewElementChanged();
    }
    if (page != m_viewItemInfo) {
        m_viewItemInfo = page;
        emit ViewItemInfoChanged();
    }
    SetViewSubTitle(page ? page->Title() : QString());
    const bool transitionForward = forward.value_or(false);
    if (transitionForward != m_viewTransitionForward) {
        m_viewTransitionForward = transitionForward;
        emit ViewTransitionForwardChanged();
    }
    m_navigation.NavigateTo(page);
}

QQuickItem* MainViewModel::BuildPage(PageInfo* page)
{
    if (!page)
        return nullptr;
    QQuickItem* view = m_pageViews.value(page->ViewName());
    if (!view) {
        Views::PageViewFactory* factory = App::PageViews();
        if (!factory)
            return nullptr;
        view = factory->CreateNotFound(page->Title(), this);
        if (!view)
            return nullptr;
    }
    view->setProperty("viewModel", QVariant::fromValue<QObject*>(page));
    return view;
}

void MainViewModel::SetMessageService(std::shared_ptr<Services::IMessageService> service)
{
    m_messageService = std::move(service);
}

void MainViewModel::InstallNotifications(Controls::WindowNotificationManager* manager)
{
    if (manager)
        SetMessageService(std::make_shared<Services::NotificationMessageService>(manager));
}

void MainViewModel::Notify(const QString& message, const QString& title, std::optional<Services::NotificationType> type)
{
    MainViewModel* main = Instance();
    if (!main || !main->m_messageService)
        return;
    main->m_messageService->ShowMessage(message, title, type);
}

void MainViewModel::OnAliveTick()
{
    if (UpdatingFlag)
        return;
    PollAliveAsync();
}

QCoro::Task<> MainViewModel::PollAliveAsync()
{
    const std::shared_ptr<Services::ServiceProvider> services = App::Services();
    if (!services || !services->GetDevHttpService())
        co_return;
    const std::shared_ptr<Services::IDevHttpService> http = services->GetDevHttpService();
    QPointer<MainViewModel> self(this);
    std::optional<QString> time;
    try {
        time = co_await http->GetMapAliveAsync();
    } catch (const std::exception& e) {
        // Ends this tick only; the next one polls again.
        Console::WriteLine(QStringLiteral("Alive poll failed: ") + QString::fromUtf8(e.what()));
        co_return;
    } catch (...) {
        Console::WriteLine(QStringLiteral("Alive poll failed."));
        co_return;
    }
    if (self)
        self->SetAlvieTime(time.value_or(QStringLiteral("<None>")));
}

} // namespace Ferolin::Kavendrel::ViewModels
