#include "Ferolin.Kavendrel/ViewModels/DeployPageViewModel.h"

namespace Ferolin::Kavendrel::ViewModels {

DeployPageViewModel::DeployPageViewModel(QObject* parent)
    : PageInfo(parent)
{
    SetTitle(QStringLiteral("Deploy"));
    SetShortTitle(QStringLiteral("Deploy"));
    SetViewName(ViewNameOf(staticMetaObject));
    SetIsBottomItem(false);
    SetImageUri(QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Assets/Images/Icons/head-vr.svg")));
}

} // namespace Ferolin::Kavendrel::ViewModels
