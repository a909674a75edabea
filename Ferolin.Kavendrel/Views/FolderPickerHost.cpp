/*
 * Passes each folder question to the host built last, which WindowFolderPicker looks up through a
 * shared pointer when asked, then waits until the request is answered or dismissed.
 */
#include "Ferolin.Kavendrel/Views/FolderPickerHost.h"

#include <QMetaMethod>
#include <QUrl>

namespace Ferolin::Kavendrel::Views {
namespace {
FolderPickerHost* g_host = nullptr;

class WindowFolderPicker final : public IFolderPicker {
public:
    QCoro::Task<std::optional<QString>> PickFolderAsync(QString title, QString startFolder) override
    {
        FolderPickerHost* host = g_host;
        if (!host)
            co_return std::nullopt;
        co_return co_await host->PickFolderAsync(std::move(title), std::move(startFolder));
    }
};
}

FolderPickerHost::FolderPickerHost(QObject* parent)
    : QObject(parent)
{
    g_host = this;
}

FolderPickerHost::~FolderPickerHost()
{
    // A host built later may have taken the pointer over, and it must stay installed.
    if (g_host == this)
        g_host = nullptr;
}

QCoro::Task<std::optional<QString>> FolderPickerHost::PickFolderAsync(QString title, QString startFolder)
{
    auto* request = new FolderPickerRequest(std::move(title), QUrl::fromLocalFile(startFolder));
    m_open.Track(request);
    // With nothing connected no one could answer and the wait below would not end, so the request
    // is dismissed first and gives nothing at once.
    if (isSignalConnected(QMetaMethod::fromSignal(&FolderPickerHost::requested)))
        emit requested(request);
    else
        request->dismiss();
    co_return co_await OpenRequests<FolderPickerRequest>::AnswerOf(request);
}

std::shared_ptr<IFolderPicker> FolderPickerHost::WindowPicker() { return std::make_shared<WindowFolderPicker>(); }

} // namespace Ferolin::Kavendrel::Views
