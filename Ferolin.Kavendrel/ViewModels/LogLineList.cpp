/*
 * Appends lines between beginInsertRows and endInsertRows, so attached views add just the new
 * rows, then signals the new count.
 */
#include "Ferolin.Kavendrel/ViewModels/LogLineList.h"

namespace Ferolin::Kavendrel::ViewModels {

LogLineList::LogLineList(QObject* parent)
    : QAbstractListModel(parent)
{
}

void LogLineList::Append(const QString& line) { Append(QStringList { line }); }

void LogLineList::Append(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    // The last row is inclusive: two lines added to five take rows 5 to 6. An empty list would
    // give 5 to 4, hence the return above.
    beginInsertRows(QModelIndex(), Count(), Count() + static_cast<int>(lines.size()) - 1);
    m_lines.append(lines);
    endInsertRows();
    emit CountChanged();
}

int LogLineList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant LogLineList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count() || role != Qt::DisplayRole)
        return {};
    return m_lines.at(index.row());
}

QHash<int, QByteArray> LogLineList::roleNames() const { return { { Qt::DisplayRole, "display" } }; }

} // namespace Ferolin::Kavendrel::ViewModels
