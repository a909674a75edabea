#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"

namespace Ferolin::Kavendrel::ViewModels {
namespace {
MainViewModel* g_instance = nullptr;
}

MainViewModel::MainViewModel(QObject* parent)
    : QObject(parent)
{
    g_instance = this;
}

MainViewModel::~MainViewModel()
{
    if (g_instance == this)
        g_instance = nullptr;
}

MainViewModel* MainViewModel::Instance() { return g_instance; }

void MainViewModel::setStatusMessage(const QString& value)
{
    const QString stored = value.isNull() ? QStringLiteral("Ready") : value;
    if (stored == m_statusMessage)
        return;
    m_statusMessage = stored;
    emit StatusMessageChanged();
}

} // namespace Ferolin::Kavendrel::ViewModels
