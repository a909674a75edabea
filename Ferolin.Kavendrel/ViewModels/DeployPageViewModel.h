#pragma once

#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::ViewModels {

// The Deploy page: installation folder and headset deployment. Its logic arrives with its view.
class DeployPageViewModel : public Models::PageInfo {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by the main view model")

public:
    explicit DeployPageViewModel(QObject* parent = nullptr);
};

} // namespace Ferolin::Kavendrel::ViewModels
