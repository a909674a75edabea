#include "Ferolin.Kavendrel/ViewModels/HomePageViewModel.h"

namespace Ferolin::Kavendrel::ViewModels {

HomePageViewModel::HomePageViewModel(QObject* parent)
    : PageInfo(parent)
{
    SetTitle(QStringLiteral("Kavendrel"));
    SetShortTitle(QStringLiteral("Home"));
    SetViewName(ViewNameOf(staticMetaObject));
    SetIsBottomItem(false);
    SetImageUri(QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Assets/Images/Icons/home.svg")));
}

} // namespace Ferolin::Kavendrel::ViewModels
