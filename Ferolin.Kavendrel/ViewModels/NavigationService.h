#pragma once

#include "Ferolin.Kavendrel/Models/PageInfo.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QList>

namespace Ferolin::Kavendrel::ViewModels {

// The pages visited, oldest first, with the current entry. Nothing reads it back yet:
// there is no backward or forward navigation, only the record of the last visits.
class NavigationService {
public:
    static constexpr int MaxEntries = 100;

    // Drops every entry after the current one, appends the page as the new current entry
    // and forgets the oldest entry beyond MaxEntries.
    void NavigateTo(Models::PageInfo* page);

    const QList<Models::PageInfo*>& History() const { return m_history; }
    int CurrentIndex() const { return m_index; }

private:
    QList<Models::PageInfo*> m_history;
    int m_index = -1;
};

} // namespace Ferolin::Kavendrel::ViewModels
