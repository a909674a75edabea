#pragma once

#include "Ferolin.Kavendrel/Models/SettingData.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/PageServices.h"
#include "tests/support/FakeNetworkHost.h"
#include "tests/support/ui/FakeDevHttpService.h"
#include "tests/support/ui/FakeMessageBoxHost.h"
#include "tests/support/ui/FakeMessageService.h"

#include <QTimer>

#include <memory>

namespace KavendrelTest {

// The services of a running mode without a window: the fake back end, the fake message
// box, the fake message service and the fake network, handed to the view models when
// they are made. The
// polls' timers of a main view model made here are stopped, so only the test ticks them.
class ViewModelFixture {
public:
    std::shared_ptr<FakeDevHttpService> Http = std::make_shared<FakeDevHttpService>();
    std::shared_ptr<FakeMessageService> Messages = std::make_shared<FakeMessageService>();
    std::shared_ptr<FakeMessageBoxHost> Box = std::make_shared<FakeMessageBoxHost>();
    // No listeners, no interfaces, no route: a test states what it needs.
    std::shared_ptr<FakeNetworkHost> Network = std::make_shared<FakeNetworkHost>();

    // What a page is made with; Messages goes straight to the fake.
    Ferolin::Kavendrel::ViewModels::PageServices Services() const
    {
        Ferolin::Kavendrel::ViewModels::PageServices services;
        services.Http = Http;
        services.Messages = Messages;
        services.MessageBox = Box;
        services.Network = Network;
        return services;
    }

    // A main view model as the application builds it, with the message service in place.
    std::unique_ptr<Ferolin::Kavendrel::ViewModels::MainViewModel> MakeMain(bool withMessages = true)
    {
        auto main = std::make_unique<Ferolin::Kavendrel::ViewModels::MainViewModel>(Services());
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
