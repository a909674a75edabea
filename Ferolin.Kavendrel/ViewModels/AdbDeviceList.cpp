/*
 * Keeps a Qt list model of headset rows in step with successive listings. Merge updates rows in
 * place by serial, appends new ones and then removes the unlisted, with each structural change
 * inside the begin and end calls that attached views rely on. Rows are children of the list and
 * keep their address while listed, so IndexOf can tell whether a held pointer is still a row.
 */
#include "Ferolin.Kavendrel/ViewModels/AdbDeviceList.h"

#include <QHash>
#include <QSet>

namespace Ferolin::Kavendrel::ViewModels {

AdbDeviceList::AdbDeviceList(QObject* parent)
    : QAbstractListModel(parent)
{
}

AdbDevice* AdbDeviceList::At(int index) const { return m_rows.value(index, nullptr); }

int AdbDeviceList::IndexOf(const AdbDevice* device) const
{
    return device ? static_cast<int>(m_rows.indexOf(const_cast<AdbDevice*>(device))) : -1;
}

AdbDevice* AdbDeviceList::Find(const QString& serial) const
{
    for (AdbDevice* row : m_rows) {
        if (row->Serial() == serial)
            return row;
    }
    return nullptr;
}

void AdbDeviceList::Merge(const QList<Services::AdbDeviceInfo>& listing)
{
    const int before = Count();
    QHash<QString, AdbDevice*> bySerial;
    for (AdbDevice* row : std::as_const(m_rows))
        bySerial.insert(row->Serial(), row);
    QSet<QString> listed;
    for (const Services::AdbDeviceInfo& entry : listing) {
        listed.insert(entry.Serial);
        if (AdbDevice* row = bySerial.value(entry.Serial)) {
            row->SetName(entry.Model);
            row->SetMac(entry.Mac);
            continue;
        }
        auto* row = new AdbDevice(entry.Serial, entry.Model, entry.Mac, this);
        beginInsertRows(QModelIndex(), Count(), Count());
        m_rows.append(row);
        endInsertRows();
        // Lets a repeat of this serial later in the same listing find the new row instead of
        // appending a second one.
        bySerial.insert(entry.Serial, row);
    }
    // Runs backwards, so a removal shifts only rows that were already checked.
    for (int i = Count() - 1; i >= 0; --i) {
        if (listed.contains(m_rows.at(i)->Serial()))
            continue;
        beginRemoveRows(QModelIndex(), i, i);
        AdbDevice* gone = m_rows.takeAt(i);
        endRemoveRows();
        // Whoever still points at it (a registration waiting for its answer) holds a
        // QPointer and sees it go on the next turn of the event loop.
        gone->deleteLater();
    }
    // Only the totals are compared: one headset swapped for another leaves the count as it was,
    // and the row signals alone report it.
    if (Count() != before)
        emit CountChanged();
}

int AdbDeviceList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant AdbDeviceList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count() || role != DeviceRole)
        return {};
    return QVariant::fromValue(m_rows.at(index.row()));
}

QHash<int, QByteArray> AdbDeviceList::roleNames() const { return { { DeviceRole, "device" } }; }

} // namespace Ferolin::Kavendrel::ViewModels
