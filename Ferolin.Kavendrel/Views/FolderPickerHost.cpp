#include "Ferolin.Kavendrel/Views/FolderPickerHost.h"

#include <QCoroSignal>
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
    if (g_host == this)
        g_host = nullptr;
    // Questions still open when the window goes count as cancelled.
    for (const QPointer<FolderPickerRequest>& request : std::as_const(m_open)) {
        if (request)
            request->dismiss();
    }
}

QCoro::Task<std::optional<QString>> FolderPickerHost::PickFolderAsync(QString title, QString startFolder)
{
    // Not a child of the host: the request must outlive it until its asker has resumed.
    auto* request = new FolderPickerRequest(std::move(title), QUrl::fromLocalFile(startFolder));
    m_open.removeIf([](const QPointer<FolderPickerRequest>& open) { return open.isNull(); });
    m_open.append(request);
    if (isSignalConnected(QMetaMethod::fromSignal(&FolderPickerHost::requested)))
        emit requested(request);
    else
        request->dismiss();
    if (!request->isFinished())
        co_await qCoro(request, &FolderPickerRequest::finishedChanged);
    const std::optional<QString> folder = request->result();
    request->deleteLater();
    co_return folder;
}

std::shared_ptr<IFolderPicker> FolderPickerHost::WindowPicker() { return std::make_shared<WindowFolderPicker>(); }

} // namespace Ferolin::Kavendrel::Views
