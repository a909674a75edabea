#pragma once

#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::ViewModels {

// The Home page: the team wizard. Its steps arrive with their own view.
class HomePageViewModel : public Models::PageInfo {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by the main view model")

public:
    explicit HomePageViewModel(QObject* parent = nullptr);

    bool WantsToStart(const Models::SettingData& settings) const override;
};

} // namespace Ferolin::Kavendrel::ViewModels
