/*
 * Turns the dialog's reply into a stored result and signals once that it is there.
 */
#include "Ferolin.Kavendrel/Views/FolderPickerRequest.h"

namespace Ferolin::Kavendrel::Views {

FolderPickerRequest::FolderPickerRequest(QString title, QUrl startFolder, QObject* parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_startFolder(std::move(startFolder))
{
}

void FolderPickerRequest::answer(const QUrl& folder)
{
    // A URL that is not a local file gives an empty path, which counts as no choice, like a blank
    // one.
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : QString();
    finish(path.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(path));
}

void FolderPickerRequest::dismiss() { finish(std::nullopt); }

void FolderPickerRequest::finish(std::optional<QString> folder)
{
    if (m_finished)
        return;
    m_finished = true;
    // Set before the signal, because the waiting asker reads result() when it resumes.
    m_folder = std::move(folder);
    emit finishedChanged();
}

} // namespace Ferolin::Kavendrel::Views
