#include "Ferolin.Kavendrel/ViewModels/ServerPageViewModel.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace Ferolin::Kavendrel::ViewModels {

ServerPageViewModel::ServerPageViewModel(QObject* parent)
    : PageInfo(parent)
{
    SetTitle(QStringLiteral("Server"));
    SetShortTitle(QStringLiteral("Server"));
    SetViewName(ViewNameOf(staticMetaObject));
    SetIsBottomItem(false);
    SetImageUri(QUrl(QStringLiteral("qrc:/Ferolin/Kavendrel/Assets/Images/Icons/server.svg")));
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
    QProcess process;
    process.setProgram(QStringLiteral("cmd"));
    process.setNativeArguments(QStringLiteral("/c start ") + escaped);
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= 0x08000000; /* CREATE_NO_WINDOW */ });
    process.startDetached();
#endif
}

} // namespace Ferolin::Kavendrel::ViewModels
