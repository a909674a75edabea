#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/Views/IMessageBoxHost.h"
#include "Ferolin.Kavendrel/Views/MessageBoxRequest.h"
#include "Ferolin.Kavendrel/Views/OpenRequests.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::Views {

// The main window's side of the message box: while it exists, questions go to it and it
// hands each one to the window's markup, which opens a dialog and answers the request.
class MessageBoxHost : public QObject, public IMessageBoxHost {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MessageBoxHost(QObject* parent = nullptr);
    ~MessageBoxHost() override;

    QCoro::Task<std::optional<QString>> AskAsync(QString title, QString message, QStringList buttons) override;

signals:
    // The markup opens a box for the request and calls answer or dismiss on it.
    void requested(Ferolin::Kavendrel::Views::MessageBoxRequest* request);

private:
    OpenRequests<MessageBoxRequest> m_open;
};

} // namespace Ferolin::Kavendrel::Views
