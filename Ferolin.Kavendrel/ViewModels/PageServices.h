#pragma once

#include "Ferolin.Kavendrel/Platform/NetworkHost.h"
#include "Ferolin.Kavendrel/Services/IDevHttpService.h"
#include "Ferolin.Kavendrel/Services/IDeviceDeployer.h"
#include "Ferolin.Kavendrel/Services/IMessageService.h"
#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/Utils/IClock.h"
#include "Ferolin.Kavendrel/Views/IFolderPicker.h"
#include "Ferolin.Kavendrel/ViewModels/MainViewModelStatus.h"
#include "Ferolin.Kavendrel/Views/IMessageBoxHost.h"

#include <memory>

namespace Ferolin::Kavendrel::ViewModels {

// What the main view model can hand a page when the page table makes it. A page's
// constructor takes the ones it uses, each as a parameter of its own, so a test builds the
// page with fakes and no globals (SettingData aside). Any of them may be empty in a test
// that does not reach it.
struct PageServices {
    // The back-end client.
    std::shared_ptr<Services::IDevHttpService> Http;
    // The headset deployer; synchronous, so it is called off the window's thread.
    std::shared_ptr<Services::IDeviceDeployer> Deployer;
    // The window's notifications; messages sent before the main view is in its window are
    // dropped. The main view model puts its own relay here.
    std::shared_ptr<Services::IMessageService> Messages;
    // The message box; "No" while there is no window to ask in.
    std::shared_ptr<Views::IMessageBoxHost> MessageBox;
    // The local date and time.
    std::shared_ptr<Utils::IClock> Clock;
    // The folder picker; nothing is chosen while there is no window to ask in.
    std::shared_ptr<Views::IFolderPicker> FolderPicker;
    // The status bar's text and the updating flag; the main view model puts its own here.
    std::shared_ptr<MainViewModelStatus> Status;
    // The system's TCP listeners, network interfaces and route, for the automatic
    // development address; none: no address can be chosen. Tests hand in a fake, so no
    // test sends anything out.
    std::shared_ptr<Platform::INetworkHost> Network;
};

} // namespace Ferolin::Kavendrel::ViewModels
