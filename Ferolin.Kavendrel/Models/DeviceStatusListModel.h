#pragma once

#include "Ferolin.Kavendrel/Models/DeviceStatusItem.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Ferolin::Kavendrel::Models {

// The online headsets of the Home page, one DeviceStatusItem per device key. The model
// is never replaced and an answer of the online list is merged into it: a headset that
// stays online keeps its item, so the pickers that show it are not reset by a poll.
// Roles: "Key", "Text" and "Item" (the DeviceStatusItem).
class DeviceStatusListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The list belongs to the Home page")
    // The keys in list order; announced after every change of the items, once the model
    // has settled, so a picker bound through it finds its row's key again.
    Q_PROPERTY(QStringList Keys READ Keys NOTIFY KeysChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, TextRole, ItemRole };

    explicit DeviceStatusListModel(QObject* parent = nullptr);

    const QList<DeviceStatusItem*>& Items() const { return m_items; }
    QStringList Keys() const;
    // The row of the key (exact, case-sensitive), -1 when it is not listed.
    Q_INVOKABLE int IndexOfKey(const QString& key) const;
    bool Contains(const QString& key) const { return IndexOfKey(key) >= 0; }

    // Takes one answer of the online list ("key,status" per headset; nothing counts as
    // none online): blank entries are skipped, a listed item takes the entry's text, a new
    // key is appended in answer order and an item whose key is gone is removed. An answer
    // that lists one key twice changes nothing and gives false.
    bool Merge(const std::optional<QStringList>& answer);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void KeysChanged();

private:
    QList<DeviceStatusItem*> m_items;
};

} // namespace Ferolin::Kavendrel::Models
