#include "Ferolin.Kavendrel/ViewModels/HomePageViewModel.h"

#include "Ferolin.Kavendrel/Models/SettingData.h"

namespace Ferolin::Kavendrel::ViewModels {

HomePageViewModel::HomePageViewModel(QObject* parent)
    : PageInfo(parent)
{
}

// The team wizard needs content to pick: the window opens here once there is some.
bool HomePageViewModel::WantsToStart(const Models::SettingData& settings) const
{
    const auto& contents = settings.ContentList;
    return contents.has_value() && !contents->empty();
}

} // namespace Ferolin::Kavendrel::ViewModels
