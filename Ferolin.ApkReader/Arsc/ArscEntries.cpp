/*
 * Keeps resource values in a vector with strictly ascending, unique identifiers. The constructor
 * establishes that order and insert preserves it, which is what lets find use a binary search.
 */
#include "Ferolin.ApkReader/Arsc/ArscEntries.h"

#include <algorithm>

namespace Ferolin::ApkReader::Arsc {

namespace {

bool byId(const ArscEntries::Item& item, quint32 id)
{
    return item.first < id;
}

} // namespace

ArscEntries::ArscEntries(std::vector<Item> items)
    : m_items(std::move(items))
{
    const auto byKey = [](const Item& a, const Item& b) { return a.first < b.first; };
    // Input that is already ascending without repeats is kept as it is, with no sort or copy.
    if (std::is_sorted(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) { return a.first <= b.first; })
        && std::adjacent_find(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) { return a.first == b.first; })
            == m_items.end())
        return;
    // Only identifiers that wrap around (more than 65,536 entries in one type) get here.
    std::stable_sort(m_items.begin(), m_items.end(), byKey);
    std::vector<Item> unique;
    unique.reserve(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // The stable sort keeps equal identifiers in input order, so the last of a run is the
        // latest. Items 5a, 3, 5b become 3, 5a, 5b and leave 3, 5b.
        if (i + 1 < m_items.size() && m_items[i + 1].first == m_items[i].first)
            continue; // a later item with the same identifier replaces this one
        unique.push_back(m_items[i]);
    }
    m_items = std::move(unique);
}

const Res::Res_value* ArscEntries::find(quint32 id) const
{
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), id, byId);
    return it != m_items.end() && it->first == id ? &it->second : nullptr;
}

void ArscEntries::insert(quint32 id, const Res::Res_value& value)
{
    // Finds the slot that keeps the order; a new item shifts everything after it.
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), id, byId);
    if (it != m_items.end() && it->first == id)
        it->second = value;
    else
        m_items.insert(it, {id, value});
}

} // namespace Ferolin::ApkReader::Arsc
