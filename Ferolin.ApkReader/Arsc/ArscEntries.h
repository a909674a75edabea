#pragma once

#include "Ferolin.ApkReader/Res/Res_value.h"

#include <utility>
#include <vector>

namespace Ferolin::ApkReader::Arsc {

// The simple entries of one type chunk, from resource identifier to value. Kept as a vector
// sorted by identifier: a table is read once and then only looked up, and the framework's
// table alone holds well over a hundred thousand entries.
class ArscEntries {
public:
    using Item = std::pair<quint32, Res::Res_value>;

    ArscEntries() = default;
    // Items in any order; for equal identifiers the later item wins.
    explicit ArscEntries(std::vector<Item> items);

    qsizetype size() const { return qsizetype(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    bool contains(quint32 id) const { return find(id) != nullptr; }
    const Res::Res_value* find(quint32 id) const;
    // Adds or replaces the value of id.
    void insert(quint32 id, const Res::Res_value& value);

    std::vector<Item>::const_iterator begin() const { return m_items.begin(); }
    std::vector<Item>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<Item> m_items;
};

} // namespace Ferolin::ApkReader::Arsc
