#pragma once

#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/Utils/Command.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::ViewModels {

// The Server page: one button that opens the maker's web page in the system's browser.
class ServerPageViewModel : public Models::PageInfo {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by the main view model")
    Q_PROPERTY(Ferolin::Kavendrel::Utils::Command* BuyCommand READ BuyCommand CONSTANT)

public:
    // The maker's web page. A constant of the program, not a setting.
    static constexpr const char* MakerUrl = "https://www.ferolin.example/contact";

    explicit ServerPageViewModel(QObject* parent = nullptr);

    Utils::Command* BuyCommand();

    // Opens the address with the system's default handler; a failure is ignored.
    static void OpenUrl(const QString& url);

private:
    Utils::Command* m_buyCommand = nullptr;
};

} // namespace Ferolin::Kavendrel::ViewModels
