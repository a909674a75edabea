/*
 * Hands the parent to PageInfo; the page adds no state.
 */
#include "Ferolin.Kavendrel/ViewModels/MapPageViewModel.h"

namespace Ferolin::Kavendrel::ViewModels {

MapPageViewModel::MapPageViewModel(QObject* parent)
    : PageInfo(parent)
{
}

} // namespace Ferolin::Kavendrel::ViewModels
