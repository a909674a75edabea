#include "Ferolin.Kavendrel/ViewModels/DeployPageViewModel.h"

namespace Ferolin::Kavendrel::ViewModels {

DeployPageViewModel::DeployPageViewModel(QObject* parent)
    : PageInfo(parent)
{
}

} // namespace Ferolin::Kavendrel::ViewModels
