/*
 * Holds one headset's values for QML; the setters store and signal only a real change, so a poll
 * that repeats the same values updates no binding, and the serial stays as constructed.
 */
#include "Ferolin.Kavendrel/ViewModels/AdbDevice.h"

namespace Ferolin::Kavendrel::ViewModels {

AdbDevice::AdbDevice(QString serial, QString name, QString mac, QObject* parent)
    : QObject(parent)
    , m_serial(std::move(serial))
    , m_name(std::move(name))
    , m_mac(std::move(mac))
{
}

void AdbDevice::SetName(const QString& value)
{
    if (value == m_name)
        return;
    m_name = value;
    emit NameChanged();
}

void AdbDevice::SetMac(const QString& value)
{
    if (value == m_mac)
        return;
    m_mac = value;
    emit MacChanged();
}

void AdbDevice::SetId(const QString& value)
{
    if (value == m_id)
        return;
    m_id = value;
    emit IdChanged();
}

} // namespace Ferolin::Kavendrel::ViewModels
