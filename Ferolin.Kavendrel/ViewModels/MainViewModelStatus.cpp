/*
 * Forwards to the attached view model through a QPointer, which turns null by itself when the view
 * model is destroyed, so a late call does nothing.
 */
#include "Ferolin.Kavendrel/ViewModels/MainViewModelStatus.h"

#include "Ferolin.Kavendrel/ViewModels/MainViewModel.h"

namespace Ferolin::Kavendrel::ViewModels {

void MainViewModelStatus::Attach(MainViewModel* main) { m_main = main; }

bool MainViewModelStatus::UpdatingFlag() const { return m_main && m_main->UpdatingFlag; }

void MainViewModelStatus::SetStatusMessage(const QString& text)
{
    if (m_main)
        m_main->SetStatusMessage(text);
}

void MainViewModelStatus::SetUpdatingFlag(bool value)
{
    if (m_main)
        m_main->UpdatingFlag = value;
}

} // namespace Ferolin::Kavendrel::ViewModels
