#pragma once

#include "Ferolin.Kavendrel/Models/PageData.h"
#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/Services/IMessageService.h"
#include "Ferolin.Kavendrel/Services/MessageRelay.h"
#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/Utils/Command.h"
#include "Ferolin.Kavendrel/Utils/IClock.h"
#include "Ferolin.Kavendrel/ViewModels/NavigationService.h"
#include "Ferolin.Kavendrel/ViewModels/PageServices.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace Ferolin::Kavendrel::Controls {
class WindowNotificationManager;
}
namespace Ferolin::Kavendrel::Views {
class PageViewFactory;
}

namespace Ferolin::Kavendrel::ViewModels {

// The root view model of the window: the pages and their views, navigation, the title,
// status-bar and drawer state, the message service and the server-alive poll. It makes
// the pages of the page table with the services it was given, tells each whether it is
// shown, and lets the pages choose the start page. StatusMessage and UpdatingFlag are
// reached from outside the pages: the back-end client writes the status text unless
// UpdatingFlag is set (MainViewModelStatus).
class MainViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the one main view model")
    Q_PROPERTY(QString StatusMessage READ StatusMessage WRITE SetStatusMessage NOTIFY StatusMessageChanged)
    Q_PROPERTY(QString AlvieTime READ AlvieTime WRITE SetAlvieTime NOTIFY AlvieTimeChanged)
    Q_PROPERTY(double ScaleFactor READ ScaleFactor WRITE SetScaleFactor NOTIFY ScaleFactorChanged)
    Q_PROPERTY(bool IsDrawerOpen READ IsDrawerOpen WRITE SetIsDrawerOpen NOTIFY IsDrawerOpenChanged)
    Q_PROPERTY(QString ViewTitle READ ViewTitle WRITE SetViewTitle NOTIFY ViewTitleChanged)
    Q_PROPERTY(QString ViewSubTitle READ ViewSubTitle WRITE SetViewSubTitle NOTIFY ViewSubTitleChanged)
    Q_PROPERTY(bool ViewHasCustomStatusBar READ ViewHasCustomStatusBar WRITE SetViewHasCustomStatusBar NOTIFY
            ViewHasCustomStatusBarChanged)
    Q_PROPERTY(QQuickItem* ViewElement READ ViewElement NOTIFY ViewElementChanged)
    Q_PROPERTY(Ferolin::Kavendrel::Models::PageInfo* ViewItemInfo READ ViewItemInfo NOTIFY ViewItemInfoChanged)
    Q_PROPERTY(bool ViewTransitionForward READ ViewTransitionForward NOTIFY ViewTransitionForwardChanged)
    Q_PROPERTY(Ferolin::Kavendrel::Models::PageData* ProductData READ ProductData CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* ToggleDrawerOpenCommand READ ToggleDrawerOpenCommand CONSTANT)

public:
    // services: what the pages are made with (Messages is replaced by this view model's
    // relay). pageViews: what builds the page views; none without a QML engine, as in the
    // view-model tests.
    explicit MainViewModel(PageServices services, Views::PageViewFactory* pageViews = nullptr, QObject* parent = nullptr);
    ~MainViewModel() override;

    // The main view model, or nullptr before it exists and in the headless mode. Nothing
    // in the program reaches it this way: the pages and the back-end client get what they
    // need when they are made.
    static MainViewModel* Instance();

    QString StatusMessage() const { return m_statusMessage; }
    // A null text stores "Ready".
    void SetStatusMessage(const QString& value);

    bool UpdatingFlag = false;

    QString AlvieTime() const { return m_alvieTime; }
    // A null text stores the current local date and time.
    void SetAlvieTime(const QString& value);
    double ScaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(double value);
    bool IsDrawerOpen() const { return m_isDrawerOpen; }
    void SetIsDrawerOpen(bool value);
    QString ViewTitle() const { return m_viewTitle; }
    void SetViewTitle(const QString& value);
    QString ViewSubTitle() const { return m_viewSubTitle; }
    void SetViewSubTitle(const QString& value);
    bool ViewHasCustomStatusBar() const { return m_viewHasCustomStatusBar; }
    void SetViewHasCustomStatusBar(bool value);
    QQuickItem* ViewElement() const { return m_viewElement; }
    Models::PageInfo* ViewItemInfo() const { return m_viewItemInfo; }
    bool ViewTransitionForward() const { return m_viewTransitionForward; }
    Models::PageData* ProductData() const { return m_productData; }
    Utils::Command* ToggleDrawerOpenCommand();

    // The copyright line with the current year, read anew each time.
    QString Copyright() const;

    // Shows the page as the current one. It does not check whether the page is current
    // already: the page selector does that before it calls.
    Q_INVOKABLE void NavigateViewToItemInfo(Ferolin::Kavendrel::Models::PageInfo* page);
    void NavigateViewToItemInfo(Models::PageInfo* page, std::optional<bool> forward);
    // The page's view with the page as its view model; nullptr for no page.
    QQuickItem* BuildPage(Models::PageInfo* page);
    const NavigationService& Navigation() const { return m_navigation; }

    // None until the main view is attached to its window.
    Services::IMessageService* MessageService() const { return m_messages->Target(); }
    void SetMessageService(std::shared_ptr<Services::IMessageService> service);
    // The main view hands over its window's notification manager.
    Q_INVOKABLE void InstallNotifications(Ferolin::Kavendrel::Controls::WindowNotificationManager* manager);
    // The message service the pages were given: it relays to MessageService and drops
    // messages while there is none.
    std::shared_ptr<Services::IMessageService> Messages() const { return m_messages; }

    // One tick of the alive poll; the timer calls it every second. A tick does not wait
    // for the previous one: the last query to complete decides what is shown.
    void OnAliveTick();

signals:
    void StatusMessageChanged();
    void AlvieTimeChanged();
    void ScaleFactorChanged();
    void IsDrawerOpenChanged();
    void ViewTitleChanged();
    void ViewSubTitleChanged();
    void ViewHasCustomStatusBarChanged();
    void ViewElementChanged();
    void ViewItemInfoChanged();
    void ViewTransitionForwardChanged();

private:
    void createPages(const PageServices& services);
    void createPageViews();
    void loadSettings();
    Models::PageInfo* startPage() const;
    QCoro::Task<> pollAliveAsync();

    QString m_statusMessage = QStringLiteral("Ready");
    QString m_alvieTime;
    double m_scaleFactor = 1.0;
    bool m_isDrawerOpen = true;
    QString m_viewTitle;
    QString m_viewSubTitle;
    bool m_viewHasCustomStatusBar = false;
    QPointer<QQuickItem> m_viewElement;
    QPointer<Models::PageInfo> m_viewItemInfo;
    bool m_viewTransitionForward = true;
    Models::PageData* m_productData = nullptr;
    Utils::Command* m_toggleDrawerOpenCommand = nullptr;
    const std::shared_ptr<Services::MessageRelay> m_messages = std::make_shared<Services::MessageRelay>();
    std::shared_ptr<Services::IDevHttpService> m_http;
    std::shared_ptr<Utils::IClock> m_clock;
    Views::PageViewFactory* m_pageViewFactory;
    NavigationService m_navigation;
    // Each page's view (its table row's view URL), in page order.
    QHash<Models::PageInfo*, QUrl> m_viewUrls;
    QHash<QString, QQuickItem*> m_pageViews;
    // A child, so a test can find it by its name ("AlivePoll") and stop it.
    QTimer m_alivePoll { this };
};

} // namespace Ferolin::Kavendrel::ViewModels
