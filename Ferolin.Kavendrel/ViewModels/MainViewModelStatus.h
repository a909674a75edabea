#pragma once

#include "Ferolin.Kavendrel/Services/IStatusText.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QPointer>

namespace Ferolin::Kavendrel::ViewModels {

class MainViewModel;

// The main view model's status text and updating flag as the back-end client and the
// pages reach them. The client is built before the main view model, so this is made first
// and attached once the view model exists; until then, and once it is gone, nothing is
// written and nothing counts as updating.
class MainViewModelStatus final : public Services::IStatusText {
public:
    void Attach(MainViewModel* main);

    bool UpdatingFlag() const override;
    void SetStatusMessage(const QString& text) override;
    // Set by the Settings page while it prepares and starts the development server.
    void SetUpdatingFlag(bool value);

private:
    QPointer<MainViewModel> m_main;
};

} // namespace Ferolin::Kavendrel::ViewModels
