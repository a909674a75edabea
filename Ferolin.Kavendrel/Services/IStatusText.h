#pragma once

#include <QString>

namespace Ferolin::Kavendrel::Services {

// The status bar as the back-end client reaches it. The windowed start hands the client
// one that writes the main view model's status text; the headless mode hands none, so
// the client writes nothing there.
class IStatusText {
public:
    virtual ~IStatusText() = default;

    // Set while the development server is being prepared: failures then stay silent.
    virtual bool UpdatingFlag() const = 0;
    virtual void SetStatusMessage(const QString& text) = 0;
};

} // namespace Ferolin::Kavendrel::Services
