#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Ferolin::Kavendrel::Views {

// One open folder question: the dialog's title and first folder and, once it closes, the
// folder chosen. The dialog answers exactly once.
class FolderPickerRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Requests come from the folder picker host")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl startFolder READ startFolder CONSTANT)
    Q_PROPERTY(bool finished READ isFinished NOTIFY finishedChanged)

public:
    FolderPickerRequest(QString title, QUrl startFolder, QObject* parent = nullptr);

    QString title() const { return m_title; }
    QUrl startFolder() const { return m_startFolder; }
    bool isFinished() const { return m_finished; }
    // The chosen folder's local path; nothing while open, when cancelled, or when the
    // choice is no local folder.
    std::optional<QString> result() const { return m_folder; }

    // The operator chose this folder.
    Q_INVOKABLE void answer(const QUrl& folder);
    // The dialog closed without a choice.
    Q_INVOKABLE void dismiss();

signals:
    void finishedChanged();

private:
    void finish(std::optional<QString> folder);

    QString m_title;
    QUrl m_startFolder;
    std::optional<QString> m_folder;
    bool m_finished = false;
};

} // namespace Ferolin::Kavendrel::Views
