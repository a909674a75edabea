#include "Ferolin.Kavendrel/ViewModels/ServerPageViewModel.h"

#include "Ferolin.Kavendrel/Platform/ProcessRunner.h"

#include <QDesktopServices>
#include <QUrl>

namespace Ferolin::Kavendrel::ViewModels {

ServerPageViewModel::ServerPageViewModel(QObject* parent)
    : PageInfo(parent)
{
}

Utils::Command* ServerPageViewModel::BuyCommand()
{
    if (!m_buyCommand)
        m_buyCommand = new Utils::Command([](const QVariant&) { OpenUrl(QString::fromLatin1(MakerUrl)); }, {}, this);
    return m_buyCommand;
}

void ServerPageViewModel::OpenUrl(const QString& url)
{
    if (QDesktopServices::openUrl(QUrl(url)))
        return;
#ifdef Q_OS_WIN
    // The shell refused: let the command interpreter's "start" try, with "&" escaped so
    // it stays part of the address.
    QString escaped = url;
    escaped.replace(QLatin1String("&"), QLatin1String("^&"));
    Platform::ProcessRequest request;
    request.Program = QStringLiteral("cmd");
    request.CommandLine = QStringLiteral("/c start ") + escaped;
    Platform::ProcessRunner::StartDetached(request);
#endif
}

} // namespace Ferolin::Kavendrel::ViewModels
