/*
 * Holds the fixed list of pages as data: how to make each one, its titles, its icon and its QML
 * view. The main view model walks the rows once at start, calls Create with the services and
 * copies the other fields to the new page. A new page therefore needs a row here, and its Create
 * passes on just the services its constructor takes.
 */
#include "Ferolin.Kavendrel/ViewModels/PageTable.h"

#include "Ferolin.Kavendrel/ViewModels/DeployPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/HomePageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/MapPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/ServerPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/SettingPageViewModel.h"
#include "Ferolin.Kavendrel/ViewModels/StopPageViewModel.h"

namespace Ferolin::Kavendrel::ViewModels {

namespace {

QUrl icon(const char* file)
{
    // Icons and views are read from the program's Qt resources, so a file named in a row must be
    // compiled in under this path.
    return QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Assets/Images/Icons/") + QLatin1String(file));
}

QUrl view(const char* file)
{
    return QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Pages/") + QLatin1String(file));
}

} // namespace

const QList<PageRow>& PageTable()
{
    // Built on the first call and shared from then on. Row order is the order in which pages are
    // made, and the first row is the start page when no page asks to be. Rows that leave out
    // IsBottomItem get the default from PageRow.
    static const QList<PageRow> rows {
        {
            .Create = [](const PageServices& s) -> Models::PageInfo* {
                return new HomePageViewModel(s.Http, s.Messages);
            },
            .Title = QStringLiteral("Kavendrel"),
            .ShortTitle = QStringLiteral("Home"),
            .ImageUri = icon("home.svg"),
            .View = view("HomePage.qml"),
        },
        {
            .Create = [](const PageServices& s) -> Models::PageInfo* {
                return new StopPageViewModel(s.Http, s.Messages, s.MessageBox);
            },
            .Title = QStringLiteral("Stop"),
            .ShortTitle = QStringLiteral("Stop"),
            .ImageUri = icon("stop.svg"),
            .View = view("StopPage.qml"),
        },
        {
            .Create = [](const PageServices&) -> Models::PageInfo* { return new MapPageViewModel(); },
            .Title = QStringLiteral("Map"),
            .ShortTitle = QStringLiteral("Map"),
            .ImageUri = icon("map.svg"),
            .View = view("MapPage.qml"),
        },
        {
            .Create = [](const PageServices&) -> Models::PageInfo* { return new ServerPageViewModel(); },
            .Title = QStringLiteral("Server"),
            .ShortTitle = QStringLiteral("Server"),
            .ImageUri = icon("server.svg"),
            .View = view("ServerPage.qml"),
        },
        {
            .Create = [](const PageServices& s) -> Models::PageInfo* {
                return new DeployPageViewModel(s.Http, s.Deployer, s.Messages, s.FolderPicker, s.Clock);
            },
            .Title = QStringLiteral("Deploy"),
            .ShortTitle = QStringLiteral("Deploy"),
            .ImageUri = icon("head-vr.svg"),
            .View = view("DeployPage.qml"),
        },
        {
            .Create = [](const PageServices& s) -> Models::PageInfo* {
                // The one row that passes Status on, through which the page can set the updating
                // flag; while that is set, the alive poll skips its ticks.
                return new SettingPageViewModel(s.Http, s.Messages, s.MessageBox, s.Status, s.Network);
            },
            .Title = QStringLiteral("Settings"),
            .ShortTitle = QStringLiteral("Settings"),
            .ImageUri = icon("setting.svg"),
            .IsBottomItem = true,
            .View = view("SettingPage.qml"),
        },
    };
    return rows;
}

} // namespace Ferolin::Kavendrel::ViewModels
