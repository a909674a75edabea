#pragma once

#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::ViewModels {

// The Map page: a drawing surface and nothing more.
class MapPageViewModel : public Models::PageInfo {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by the main view model")

public:
    explicit MapPageViewModel(QObject* parent = nullptr);
};

} // namespace Ferolin::Kavendrel::ViewModels
