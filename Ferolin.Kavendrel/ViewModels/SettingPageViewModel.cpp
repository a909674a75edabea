#include "Ferolin.Kavendrel/ViewModels/SettingPageViewModel.h"

namespace Ferolin::Kavendrel::ViewModels {

SettingPageViewModel::SettingPageViewModel(QObject* parent)
    : PageInfo(parent)
{
    SetTitle(QStringLiteral("Settings"));
    SetShortTitle(QStringLiteral("Settings"));
    SetViewName(ViewNameOf(staticMetaObject));
    SetIsBottomItem(true);
    SetImageUri(QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Assets/Images/Icons/setting.svg")));
}

} // namespace Ferolin::Kavendrel::ViewModels
