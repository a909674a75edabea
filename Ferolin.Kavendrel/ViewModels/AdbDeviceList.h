#pragma once

#include "Ferolin.Kavendrel/Services/AdbDeviceInfo.h"
#include "Ferolin.Kavendrel/UiLibrary.h"
#include "Ferolin.Kavendrel/ViewModels/AdbDevice.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::ViewModels {

// The attached headsets as the Deploy page lists them: one row per serial, kept across
// listings, so a row's registered id and a selection that points at it survive as long
// as the headset stays attached. A view reads each row from the role "device".
class AdbDeviceList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The headset list belongs to the Deploy page")
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)

public:
    enum Role { DeviceRole = Qt::UserRole + 1 };

    explicit AdbDeviceList(QObject* parent = nullptr);

    int Count() const { return static_cast<int>(m_rows.size()); }
    const QList<AdbDevice*>& Rows() const { return m_rows; }
    Q_INVOKABLE Ferolin::Kavendrel::ViewModels::AdbDevice* At(int index) const;
    // The row's index; -1 for none or a row of another list.
    Q_INVOKABLE int IndexOf(const Ferolin::Kavendrel::ViewModels::AdbDevice* device) const;
    // The row with this serial (compared exactly), or none.
    AdbDevice* Find(const QString& serial) const;

    // Takes a listing over: a row whose serial is listed takes the entry's model and
    // address (a serial listed twice: the later entry), a new serial is appended with the
    // id "<None>", and the rows of serials no longer listed go. Rows keep their order.
    void Merge(const QList<Services::AdbDeviceInfo>& listing);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void CountChanged();

private:
    QList<AdbDevice*> m_rows;
};

} // namespace Ferolin::Kavendrel::ViewModels
