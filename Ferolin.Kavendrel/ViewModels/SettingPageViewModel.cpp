#include "Ferolin.Kavendrel/ViewModels/SettingPageViewModel.h"

#include "Ferolin.Kavendrel/Models/SettingData.h"

namespace Ferolin::Kavendrel::ViewModels {

SettingPageViewModel::SettingPageViewModel(QObject* parent)
    : PageInfo(parent)
{
}

// Without content the operator starts here, to fetch it.
bool SettingPageViewModel::WantsToStart(const Models::SettingData& settings) const
{
    const auto& contents = settings.ContentList;
    return !contents.has_value() || contents->empty();
}

} // namespace Ferolin::Kavendrel::ViewModels
