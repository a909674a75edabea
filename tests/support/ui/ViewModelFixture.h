#pragma once

#include "Ferolin.Kavendrel/App.h"
#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"
#include "Ferolin.Kavendrel/Views/MessageBoxUtil.h"
#include "tests/support/ui/FakeDevHttpService.h"
#include "tests/support/ui/FakeMessageBoxHost.h"
#include "tests/support/ui/FakeMessageService.h"

#include <QTimer>

#include <memory>

namespace KavendrelTest {

// A running mode without a window: the container holds the fake back end, questions go
// to the fake message box and notifications to the fake message service. The polls'
// timers are stopped, so only the test ticks them.
class ViewModelFixture {
public:
    std::shared_ptr<FakeDevHttpService> Http = std::make_shared<FakeDevHttpService>();
    std::shared_ptr<FakeMessageService> Messages = std::make_shared<FakeMessageService>();
    FakeMessageBoxHost Box;

    ViewModelFixture()
    {
        Ferolin::Kavendrel::App::SetServices(
            std::make_shared<Ferolin::Kavendrel::Services::ServiceProvider>(Http, nullptr));
        Ferolin::Kavendrel::Views::MessageBoxUtil::SetHost(&Box);
    }

    ~ViewModelFixture()
    {
        Ferolin::Kavendrel::Views::MessageBoxUtil::ClearHost(&Box);
        Ferolin::Kavendrel::App::SetServices(nullptr);
    }

    ViewModelFixture(const ViewModelFixture&) = delete;
    ViewModelFixture& operator=(const ViewModelFixture&) = delete;

    // A main view model as the application builds it, with the message service in place.
    std::unique_ptr<Ferolin::Kavendrel::ViewModels::MainViewModel> MakeMain(bool withMessages = true)
    {
        auto main = std::make_unique<Ferolin::Kavendrel::ViewModels::MainViewModel>();
        for (QTimer* timer : main->findChildren<QTimer*>())
            timer->stop();
        if (withMessages)
            main->SetMessageService(Messages);
        return main;
    }

    // The stored content list that decides the start page.
    static void SetContentCount(int count)
    {
        std::vector<Ferolin::Kavendrel::Models::ContentEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({ i + 1, std::string("Content"), std::string("icon.png") });
        Ferolin::Kavendrel::Models::SettingData::Instance().ContentList = entries;
    }
};

} // namespace KavendrelTest
