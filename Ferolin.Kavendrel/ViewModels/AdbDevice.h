#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::ViewModels {

// One attached headset in the Deploy page's list. The serial is the row's identity; the
// other values follow the headset poll and the registration.
class AdbDevice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows are made by the headset list")
    Q_PROPERTY(QString Serial READ Serial CONSTANT)
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged)
    Q_PROPERTY(QString Mac READ Mac WRITE SetMac NOTIFY MacChanged)
    Q_PROPERTY(QString Id READ Id WRITE SetId NOTIFY IdChanged)

public:
    static constexpr const char* NoId = "<None>";

    AdbDevice(QString serial, QString name, QString mac, QObject* parent = nullptr);

    QString Serial() const { return m_serial; }
    // The model name.
    QString Name() const { return m_name; }
    void SetName(const QString& value);
    // The Wi-Fi MAC address; empty when the headset did not tell it.
    QString Mac() const { return m_mac; }
    void SetMac(const QString& value);
    // The id the back end registered it under ("X007"), "<None>" until then.
    QString Id() const { return m_id; }
    void SetId(const QString& value);

signals:
    void NameChanged();
    void MacChanged();
    void IdChanged();

private:
    const QString m_serial;
    QString m_name;
    QString m_mac;
    QString m_id = QString::fromLatin1(NoId);
};

} // namespace Ferolin::Kavendrel::ViewModels
