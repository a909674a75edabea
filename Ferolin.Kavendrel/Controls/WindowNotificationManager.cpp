/*
 * Keeps notifications as rows of a list model and pairs each with its own one-shot timer. Show
 * appends at the end, while expiry, Close and trim all go through removeAt, which keeps row
 * signals, timer and CountChanged together. As new rows go last, row 0 is the oldest and the first
 * that trim drops.
 */
#include "Ferolin.Kavendrel/Controls/WindowNotificationManager.h"

#include <QTimer>

namespace Ferolin::Kavendrel::Controls {

WindowNotificationManager::WindowNotificationManager(QObject* parent)
    : QAbstractListModel(parent)
{
}

WindowNotificationManager::~WindowNotificationManager() = default;

void WindowNotificationManager::Show(const Notification& notification)
{
    auto* expiry = new QTimer(this);
    expiry->setSingleShot(true);
    // A coarse timer may fire 5 % early; the notification stays its full time.
    expiry->setTimerType(Qt::PreciseTimer);
    // A timer is matched to its row at expiry time: rows move as older ones leave.
    connect(expiry, &QTimer::timeout, this, [this, expiry] {
        for (int row = 0; row < m_items.size(); ++row) {
            if (m_items[row].Expiry == expiry) {
                removeAt(row);
                return;
            }
        }
    });
    // The count before the append is the new row's index; the model must announce it before
    // m_items changes.
    const int row = Count();
    beginInsertRows({}, row, row);
    m_items.append(Item { notification, expiry });
    endInsertRows();
    // With an expiration of zero or less the timer never starts, and the row stays until Close or
    // trim removes it.
    if (notification.Expiration.count() > 0)
        expiry->start(notification.Expiration);
    emit CountChanged();
    trim();
}

void WindowNotificationManager::Show(const QString& content)
{
    Notification notification;
    notification.Message = content;
    Show(notification);
}

void WindowNotificationManager::Close(int row)
{
    if (row >= 0 && row < Count())
        removeAt(row);
}

void WindowNotificationManager::SetMaxItems(int value)
{
    if (value == m_maxItems)
        return;
    m_maxItems = value;
    emit MaxItemsChanged();
    trim();
}

void WindowNotificationManager::removeAt(int row)
{
    beginRemoveRows({}, row, row);
    Item item = m_items.takeAt(row);
    endRemoveRows();
    // removeAt can run inside this timer's own timeout signal, so the timer is deleted later, from
    // the event loop.
    item.Expiry->deleteLater();
    emit CountChanged();
}

void WindowNotificationManager::trim()
{
    // A negative limit means no limit. With the default 5, a sixth Show makes the count 6 and row
    // 0 leaves; with 0 a new row leaves at once.
    while (m_maxItems >= 0 && Count() > m_maxItems)
        removeAt(0);
}

int WindowNotificationManager::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant WindowNotificationManager::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= Count())
        return {};
    const Notification& item = m_items.at(index.row()).Content;
    switch (role) {
    case TitleRole:
        return item.Title;
    case Qt::DisplayRole:
    case MessageRole:
        return item.Message;
    case TypeRole:
        return static_cast<int>(item.Type);
    default:
        return {};
    }
}

QHash<int, QByteArray> WindowNotificationManager::roleNames() const
{
    return {
        { TitleRole, "title" },
        { MessageRole, "message" },
        { TypeRole, "type" },
    };
}

} // namespace Ferolin::Kavendrel::Controls
