#pragma once

#include "Ferolin.Kavendrel/Controls/Notification.h"
#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

class QTimer;

namespace Ferolin::Kavendrel::Controls {

// The notifications a window shows, newest last. Each one leaves when its expiration
// ends or when the operator clicks it; beyond MaxItems the oldest one leaves at once.
class WindowNotificationManager : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int MaxItems READ MaxItems WRITE SetMaxItems NOTIFY MaxItemsChanged)
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        MessageRole,
        TypeRole,
    };
    Q_ENUM(Role)

    explicit WindowNotificationManager(QObject* parent = nullptr);
    ~WindowNotificationManager() override;

    void Show(const Notification& notification);
    // Bare content: no title, the information look and the default expiration.
    void Show(const QString& content);
    Q_INVOKABLE void Close(int row);

    int MaxItems() const { return m_maxItems; }
    void SetMaxItems(int value);
    int Count() const { return static_cast<int>(m_items.size()); }
    const Notification& At(int row) const { return m_items.at(row).Content; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void MaxItemsChanged();
    void CountChanged();

private:
    struct Item {
        Notification Content;
        QTimer* Expiry = nullptr;
    };

    void removeAt(int row);
    void trim();

    QList<Item> m_items;
    int m_maxItems = 5;
};

} // namespace Ferolin::Kavendrel::Controls
