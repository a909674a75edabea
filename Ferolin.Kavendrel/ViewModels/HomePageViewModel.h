#pragma once

#include "Ferolin.Kavendrel/Models/DeviceStatusListModel.h"
#include "Ferolin.Kavendrel/Models/ImageItem.h"
#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/Models/UserEntry.h"
#include "Ferolin.Kavendrel/Services/IDevHttpService.h"
#include "Ferolin.Kavendrel/Services/IMessageService.h"
#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/Utils/Command.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QQmlListProperty>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace Ferolin::Kavendrel::ViewModels {

// The Home page: the team wizard. Step 0 "Select Content" picks a content picture, step 1
// "Create User" names up to eight users and creates the team, step 2 "Bind Device" binds
// each user to an online headset (polled every second while it is shown) and starts the
// experience, step 3 "Finish" says so. Each time the page is shown the gallery is read
// again from the stored content list; the chosen content stays chosen while it is listed.
class HomePageViewModel : public Models::PageInfo {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by the main view model")
    Q_PROPERTY(int StepIndex READ StepIndex WRITE SetStepIndex NOTIFY StepIndexChanged)
    Q_PROPERTY(bool IsStep1Visible READ IsStep1Visible NOTIFY IsStep1VisibleChanged)
    Q_PROPERTY(bool IsStep2Visible READ IsStep2Visible NOTIFY IsStep2VisibleChanged)
    Q_PROPERTY(bool IsStep3Visible READ IsStep3Visible NOTIFY IsStep3VisibleChanged)
    Q_PROPERTY(bool IsStep4Visible READ IsStep4Visible NOTIFY IsStep4VisibleChanged)
    Q_PROPERTY(QQmlListProperty<Ferolin::Kavendrel::Models::ImageItem> Images READ ImagesProperty NOTIFY ImagesChanged)
    Q_PROPERTY(Ferolin::Kavendrel::Models::ImageItem* SelectedImage READ SelectedImage WRITE SetSelectedImage NOTIFY
            SelectedImageChanged)
    Q_PROPERTY(int ContentID READ ContentID WRITE SetContentID NOTIFY ContentIDChanged)
    Q_PROPERTY(QString ContentName READ ContentName WRITE SetContentName NOTIFY ContentNameChanged)
    Q_PROPERTY(QQmlListProperty<Ferolin::Kavendrel::Models::UserEntry> Users READ UsersProperty NOTIFY UsersChanged)
    Q_PROPERTY(QString TeamID READ TeamID WRITE SetTeamID NOTIFY TeamIDChanged)
    Q_PROPERTY(QStringList SupportedLanguages READ SupportedLanguages CONSTANT)
    Q_PROPERTY(QStringList UserModes READ UserModes CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Models::DeviceStatusListModel* DeviceStatusList READ DeviceStatusList CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* NavigateToNextCommand READ NavigateToNextCommand CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* NavigateToPreviousCommand READ NavigateToPreviousCommand CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* NavigateTo1Command READ NavigateTo1Command CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* NavigateTo2Command READ NavigateTo2Command CONSTANT)
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* BindDeviceCommand READ BindDeviceCommand CONSTANT)

public:
    static constexpr int UserCount = 8;

    // http: the back-end client. messages: where refusals and failures are shown.
    HomePageViewModel(std::shared_ptr<Services::IDevHttpService> http, std::shared_ptr<Services::IMessageService> messages,
        QObject* parent = nullptr);

    // The team wizard needs content to pick: the window opens here once there is some.
    bool WantsToStart(const Models::SettingData& settings) const override;

    int StepIndex() const { return m_stepIndex; }
    // Announces StepIndex, re-evaluates Next and Previous, then announces the four step flags.
    void SetStepIndex(int value);
    bool IsStep1Visible() const { return m_stepIndex == 0; }
    bool IsStep2Visible() const { return m_stepIndex == 1; }
    bool IsStep3Visible() const { return m_stepIndex == 2; }
    bool IsStep4Visible() const { return m_stepIndex == 3; }

    const QList<Models::ImageItem*>& Images() const { return m_images; }
    QQmlListProperty<Models::ImageItem> ImagesProperty();
    Models::ImageItem* SelectedImage() const { return m_selectedImage; }
    // Another picture takes its content id and "id:name" from the stored content list;
    // a content no longer listed leaves both as they were.
    void SetSelectedImage(Models::ImageItem* value);
    int ContentID() const { return m_contentId; }
    void SetContentID(int value);
    QString ContentName() const { return m_contentName; }
    void SetContentName(const QString& value);
    const QList<Models::UserEntry*>& Users() const { return m_users; }
    QQmlListProperty<Models::UserEntry> UsersProperty();
    QString TeamID() const { return m_teamId; }
    void SetTeamID(const QString& value);
    QStringList SupportedLanguages() const { return m_supportedLanguages; }
    QStringList UserModes() const { return m_userModes; }
    Models::DeviceStatusListModel* DeviceStatusList() const { return m_deviceStatusList; }

    Utils::Command* NavigateToNextCommand();
    Utils::Command* NavigateToPreviousCommand();
    Utils::Command* NavigateTo1Command();
    Utils::Command* NavigateTo2Command();
    // Its parameter is the row (a UserEntry) to bind.
    Utils::Command* BindDeviceCommand();

    // Rebuilds the gallery from the stored content list and selects the chosen content's
    // picture while it is listed, else the first. Runs each time the page is shown.
    void LoadImages();
    // The eight rows: "Test" in the first, the others empty, all "zh-CN" and "Walk".
    void InitUsers();
    // Back at step 0 the content is taken again from the selected picture and the team
    // and the rows are discarded; at any other step nothing happens.
    void InitPreviousData();
    // Starts the online poll.
    void InitDevices();
    void UpdateNavigationCommands();
    // One tick of the online poll; it queries only while the page is shown at "Bind Device".
    void OnOnlineTick();

signals:
    void StepIndexChanged();
    void IsStep1VisibleChanged();
    void IsStep2VisibleChanged();
    void IsStep3VisibleChanged();
    void IsStep4VisibleChanged();
    void ImagesChanged();
    void SelectedImageChanged();
    void ContentIDChanged();
    void ContentNameChanged();
    void UsersChanged();
    void TeamIDChanged();

private:
    void navigateToNext();
    // To an earlier step, resetting what that step resets; a later step or the same does nothing.
    void goBackTo(int step);
    QCoro::Task<> createTeamAsync();
    QCoro::Task<> bindAsync(QPointer<Models::UserEntry> row);
    QCoro::Task<> startAsync();
    QCoro::Task<> refreshAsync();
    void applyOnlineList(const std::optional<QStringList>& entries);
    void showError(const QString& message) const;
    // The content id of a stored entry, and its "id:name"; nothing when it is not listed.
    static std::optional<std::pair<int, QString>> listedContent(int contentId);

    const std::shared_ptr<Services::IDevHttpService> m_http;
    const std::shared_ptr<Services::IMessageService> m_messages;

    int m_stepIndex = 0;
    QList<Models::ImageItem*> m_images;
    QPointer<Models::ImageItem> m_selectedImage;
    int m_contentId = 0;
    QString m_contentName;
    QList<Models::UserEntry*> m_users;
    QString m_teamId;
    const QStringList m_supportedLanguages { QStringLiteral("zh-CN"), QStringLiteral("en-US"), QStringLiteral("ja-JP") };
    const QStringList m_userModes { QStringLiteral("Walk"), QStringLiteral("Wheelchair") };
    Models::DeviceStatusListModel* m_deviceStatusList = new Models::DeviceStatusListModel(this);
    Utils::Command* m_navigateToNextCommand = nullptr;
    Utils::Command* m_navigateToPreviousCommand = nullptr;
    Utils::Command* m_navigateTo1Command = nullptr;
    Utils::Command* m_navigateTo2Command = nullptr;
    Utils::Command* m_bindDeviceCommand = nullptr;
    // A child, so a test can find it by its name ("OnlinePoll") and stop it.
    QTimer m_onlinePoll { this };
};

} // namespace Ferolin::Kavendrel::ViewModels
