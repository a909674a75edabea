#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/Views/FolderPickerRequest.h"
#include "Ferolin.Kavendrel/Views/IFolderPicker.h"
#include "Ferolin.Kavendrel/Views/OpenRequests.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Ferolin::Kavendrel::Views {

// The main window's side of the folder picker: while it exists, folder questions go to it
// and it hands each one to the window's markup, which opens a folder dialog and answers
// the request.
class FolderPickerHost : public QObject, public IFolderPicker {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit FolderPickerHost(QObject* parent = nullptr);
    ~FolderPickerHost() override;

    QCoro::Task<std::optional<QString>> PickFolderAsync(QString title, QString startFolder) override;

    // The window's folder picker as a service for the page view models: each question goes
    // to the host the main window has installed at the time it is asked; while there is
    // none, nothing is chosen.
    static std::shared_ptr<IFolderPicker> WindowPicker();

signals:
    // The markup opens a dialog for the request and calls answer or dismiss on it.
    void requested(Ferolin::Kavendrel::Views::FolderPickerRequest* request);

private:
    OpenRequests<FolderPickerRequest> m_open;
};

} // namespace Ferolin::Kavendrel::Views
