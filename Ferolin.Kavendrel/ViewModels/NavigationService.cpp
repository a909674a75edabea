/*
 * Keeps the record of visits with m_index on the page just appended.
 */
#include "Ferolin.Kavendrel/ViewModels/NavigationService.h"

namespace Ferolin::Kavendrel::ViewModels {

void NavigationService::NavigateTo(Models::PageInfo* page)
{
    ++m_index;
    m_history.erase(m_history.begin() + m_index, m_history.end());
    m_history.append(page);
    if (m_history.size() > MaxEntries) {
        m_history.removeFirst();
        // The 101st visit makes m_index 100; removing the first entry moves the page to 99.
        --m_index;
    }
}

} // namespace Ferolin::Kavendrel::ViewModels
