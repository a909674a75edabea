#include "Ferolin.Kavendrel/ViewModels/MapPageViewModel.h"

namespace Ferolin::Kavendrel::ViewModels {

MapPageViewModel::MapPageViewModel(QObject* parent)
    : PageInfo(parent)
{
    SetTitle(QStringLiteral("Map"));
    SetShortTitle(QStringLiteral("Map"));
    SetViewName(ViewNameOf(staticMetaObject));
    SetIsBottomItem(false);
    SetImageUri(QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Assets/Images/Icons/map.svg")));
}

} // namespace Ferolin::Kavendrel::ViewModels
