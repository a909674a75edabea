/*
 * Sets up the window's state in a fixed order: shared services, pages from the page table, their
 * views, the settings, the start page and last the poll timer. Views are built from pages, and the
 * start page is chosen from the loaded settings. Navigation finds the kept view by the page's view
 * name, switches the current page and records the visit. The property setters signal only a real
 * change, and each timer tick may ask the back end for a new AlvieTime.
 */
#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"

#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/Services/NotificationMessageService.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/GuardedCall.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModelStatus.h"
#include "Ferolin.Kavendrel/ViewModels/PageTable.h"
#include "Ferolin.Kavendrel/Views/PageViewFactory.h"

#include <QLocale>

#include <exception>

namespace Ferolin::Kavendrel::ViewModels {
namespace {
MainViewModel* g_instance = nullptr;
}

using Models::PageInfo;
using Models::SettingData;
using Utils::Console;

MainViewModel::MainViewModel(PageServices services, Views::PageViewFactory* pageViews, QObject* parent)
    : QObject(parent)
    , m_http(services.Http)
    , m_clock(services.Clock ? services.Clock : std::make_shared<Utils::SystemClock>())
    , m_pageViewFactory(pageViews)
{
    // Published before the pages exist, as the one main view model of the window.
    g_instance = this;

    m_viewTitle = QStringLiteral("Braxund");
    m_viewSubTitle = QStringLiteral("Kavendrel");
    SetStatusMessage(Copyright());

    // services is the constructor's own copy, so replacing members here does not touch the
    // caller's. The pages keep the relay, whose target can come later.
    services.Messages = m_messages;
    services.Clock = m_clock;
    auto status = std::make_shared<MainViewModelStatus>();
    // Attached before the pages are made, so a status text set as early as a page's constructor
    // already arrives here.
    status->Attach(this);
    services.Status = status;
    createPages(services);
    createPageViews();
    loadSettings();
    NavigateViewToItemInfo(startPage(), std::nullopt);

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
    // A view model made later has overwritten the pointer; destroying the earlier one must then
    // leave it alone.
    if (g_instance == this)
        g_instance = nullptr;
}

MainViewModel* MainViewModel::Instance() { return g_instance; }

void MainViewModel::createPages(const PageServices& services)
{
    // The table is the one place a page's data is written down.
    m_productData = new Models::PageData(this);
    for (const PageRow& row : PageTable()) {
        PageInfo* page = row.Create(services);
        page->SetTitle(row.Title);
        page->SetShortTitle(row.ShortTitle);
        // The name comes from the page's class and is the key of m_pageViews, so it must be set
        // before createPageViews().
        page->SetViewName(PageInfo::ViewNameOf(*page->metaObject()));
        page->SetIsBottomItem(row.IsBottomItem);
        page->SetImageUri(row.ImageUri);
        m_viewUrls.insert(page, row.View);
        m_productData->Append(page);
    }
}

void MainViewModel::createPageViews()
{
    // Without a window (the view-model tests) there is nothing to build views with.
    if (!m_pageViewFactory)
        return;
    // Built once and kept: a page keeps its view state between visits.
    for (PageInfo* page : m_productData->Pages()) {
        const QUrl url = m_viewUrls.value(page);
        QQuickItem* view = url.isEmpty() ? nullptr : m_pageViewFactory->CreateView(url, page, this);
        if (!view)
            view = m_pageViewFactory->CreateNotFound(page, this);
        if (view)
            m_pageViews.insert(page->ViewName(), view);
    }
}

PageInfo* MainViewModel::startPage() const
{
    const QList<PageInfo*>& pages = m_productData->Pages();
    for (PageInfo* page : pages) {
        if (page->WantsToStart(SettingData::Instance()))
            return page;
    }
    // When no page asks to start, the first one is shown; value(0) gives nullptr instead of
    // failing on an empty list.
    return pages.value(0);
}

void MainViewModel::loadSettings()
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
    // Null and empty differ: QString() stores "Ready", while an empty but non-null text is stored
    // as it is and blanks the status.
    const QString stored = value.isNull() ? QStringLiteral("Ready") : value;
    if (stored == m_statusMessage)
        return;
    m_statusMessage = stored;
    emit StatusMessageChanged();
}

void MainViewModel::SetAlvieTime(const QString& value)
{
    const QString stored = value.isNull() ? QLocale().toString(m_clock->Now(), QLocale::ShortFormat) : value;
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
    // Made on first use and then kept, because the property is CONSTANT and must return the same
    // object each time.
    if (!m_toggleDrawerOpenCommand)
        m_toggleDrawerOpenCommand = new Utils::Command([this](const QVariant&) { SetIsDrawerOpen(!m_isDrawerOpen); }, {}, this);
    return m_toggleDrawerOpenCommand;
}

QString MainViewModel::Copyright() const
{
    return QStringLiteral("Copyright \u00A9 %1 Ferolin. All rights reserved.").arg(m_clock->Now().date().year());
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
        const QPointer<PageInfo> previous = m_viewItemInfo;
        // The new page is current before either page is told, so code run by SetIsShown already
        // sees it. The old page is hidden before the new one is shown. The QPointer turns null if
        // the old page has been deleted.
        m_viewItemInfo = page;
        if (previous)
            previous->SetIsShown(false);
        if (page)
            page->SetIsShown(true);
        emit ViewItemInfoChanged();
    }
    SetViewSubTitle(page ? page->Title() : QString());
    // No direction counts as backward. The member starts as true, so the constructor's own
    // navigation already turns it to false.
    const bool transitionForward = forward.value_or(false);
    if (transitionForward != m_viewTransitionForward) {
        m_viewTransitionForward = transitionForward;
        emit ViewTransitionForwardChanged();
    }
    // Every call is recorded, including one for the page already shown or for no page.
    m_navigation.NavigateTo(page);
}

QQuickItem* MainViewModel::BuildPage(PageInfo* page)
{
    if (!page)
        return nullptr;
    QQuickItem* view = m_pageViews.value(page->ViewName());
    if (!view && m_pageViewFactory) {
        // A page outside the table: its stand-in, made now and kept like the others.
        view = m_pageViewFactory->CreateNotFound(page, this);
        if (view)
            m_pageViews.insert(page->ViewName(), view);
    }
    return view;
}

void MainViewModel::SetMessageService(std::shared_ptr<Services::IMessageService> service)
{
    // Only the relay's target changes; the pages hold the relay itself and need not be told.
    m_messages->SetTarget(std::move(service));
}

void MainViewModel::InstallNotifications(Controls::WindowNotificationManager* manager)
{
    if (manager)
        SetMessageService(std::make_shared<Services::NotificationMessageService>(manager));
}

void MainViewModel::OnAliveTick()
{
    if (UpdatingFlag || !m_http)
        return;
    // The task is dropped on purpose: a QCoro task starts at once and runs on without being
    // awaited, so the timer is not held up.
    pollAliveAsync();
}

QCoro::Task<> MainViewModel::pollAliveAsync()
{
    // The view model may be destroyed while the reply is awaited. The QPointer shows that
    // afterwards, and the local shared pointer keeps the client alive until the call is done, so
    // no member is touched before self is checked.
    QPointer<MainViewModel> self(this);
    const std::shared_ptr<Services::IDevHttpService> http = m_http;
    // A failure ends this tick only; the next one polls again.
    const auto time = co_await Utils::GuardedCall(http->GetMapAliveAsync(), QStringLiteral("Alive poll failed"));
    // There are two levels: no result at all leaves the shown time as it was, while a reply
    // without a value shows "<None>".
    if (self && time)
        self->SetAlvieTime(time->value_or(QStringLiteral("<None>")));
}

} // namespace Ferolin::Kavendrel::ViewModels
