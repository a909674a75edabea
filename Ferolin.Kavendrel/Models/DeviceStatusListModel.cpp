/*
 * Keeps one item per device key and fits the list to each new answer in place. Merge reads the
 * whole answer first, then updates texts, appends new keys and removes missing ones, telling the
 * views about each step; KeysChanged comes last. With A and B listed, an answer of C and B leaves
 * B, C: kept items hold their order, whatever the answer's order is.
 */
#include "Ferolin.Kavendrel/Models/DeviceStatusListModel.h"

#include <QHash>
#include <QSet>

namespace Ferolin::Kavendrel::Models {

DeviceStatusListModel::DeviceStatusListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

QStringList DeviceStatusListModel::Keys() const
{
    QStringList keys;
    keys.reserve(m_items.size());
    for (const DeviceStatusItem* item : m_items)
        keys.append(item->Key());
    return keys;
}

int DeviceStatusListModel::IndexOfKey(const QString& key) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->Key() == key)
            return static_cast<int>(i);
    }
    return -1;
}

bool DeviceStatusListModel::Merge(const std::optional<QStringList>& answer)
{
    // The list keeps the answer's order for appending, which the hash used for lookups does not.
    QList<std::pair<QString, QString>> entries;
    QHash<QString, QString> textOf;
    for (const QString& entry : answer.value_or(QStringList())) {
        if (entry.trimmed().isEmpty())
            continue;
        const QString key = DeviceStatusItem::KeyOf(entry);
        // Nothing has been touched yet, so a refused answer leaves items and views as they were.
        if (textOf.contains(key))
            return false;
        textOf.insert(key, entry);
        entries.append({ key, entry });
    }

    // Compared at the end, so a poll that changes only texts does not emit KeysChanged.
    const QStringList before = Keys();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        DeviceStatusItem* item = m_items.at(i);
        const auto found = textOf.constFind(item->Key());
        if (found == textOf.constEnd() || *found == item->Text())
            continue;
        item->SetText(*found);
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at, { TextRole });
    }
    // Need not grow while rows are appended, because the keys in entries are already unique.
    QSet<QString> listed;
    for (const DeviceStatusItem* item : std::as_const(m_items))
        listed.insert(item->Key());
    for (const auto& [key, text] : std::as_const(entries)) {
        if (listed.contains(key))
            continue;
        const int row = static_cast<int>(m_items.size());
        beginInsertRows(QModelIndex(), row, row);
        m_items.append(new DeviceStatusItem(key, text, this));
        endInsertRows();
    }
    // Runs backwards so that a removal does not shift rows still to be visited.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (textOf.contains(m_items.at(i)->Key()))
            continue;
        beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
        // A view may still hold the item until it has taken the removal in.
        m_items.takeAt(i)->deleteLater();
        endRemoveRows();
    }
    if (Keys() != before)
        emit KeysChanged();
    return true;
}

int DeviceStatusListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant DeviceStatusListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return {};
    const DeviceStatusItem* item = m_items.at(index.row());
    switch (role) {
    case KeyRole:
        return item->Key();
    case Qt::DisplayRole:
    case TextRole:
        return item->Text();
    case ItemRole:
        return QVariant::fromValue(const_cast<DeviceStatusItem*>(item));
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceStatusListModel::roleNames() const
{
    return { { KeyRole, "Key" }, { TextRole, "Text" }, { ItemRole, "Item" } };
}

} // namespace Ferolin::Kavendrel::Models
