#pragma once

#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/ViewModels/PageServices.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace Ferolin::Kavendrel::ViewModels {

// One page of the window: how its view model is made, its long and short title, its icon,
// whether its tile sits alone at the bottom of the selector, and its view.
struct PageRow {
    // Makes the page's view model with the services its constructor takes.
    std::function<Models::PageInfo*(const PageServices& services)> Create = {};
    QString Title = {};
    QString ShortTitle = {};
    QUrl ImageUri = {};
    bool IsBottomItem = false;
    // The page's view, made once with the page as its required "viewModel"; empty: the
    // page shows "Not Found: " and its title.
    QUrl View = {};
};

// Every page of the window, in the selector's order. Adding a page is one row here, its
// view model and its view.
const QList<PageRow>& PageTable();

} // namespace Ferolin::Kavendrel::ViewModels
