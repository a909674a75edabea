#pragma once

#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::ViewModels {

// The Settings page, alone at the bottom of the page selector. Its logic arrives with its view.
class SettingPageViewModel : public Models::PageInfo {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by the main view model")

public:
    explicit SettingPageViewModel(QObject* parent = nullptr);

    bool WantsToStart(const Models::SettingData& settings) const override;
};

} // namespace Ferolin::Kavendrel::ViewModels
