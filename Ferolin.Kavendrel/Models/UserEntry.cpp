/*
 * Keeps one row's values and announces each change. Setters of values that CanBind or IsBindable
 * depend on run through changeWithFlags, which compares both flags before and after; the others
 * emit directly.
 */
#include "Ferolin.Kavendrel/Models/UserEntry.h"

namespace Ferolin::Kavendrel::Models {

UserEntry::UserEntry(QObject* parent)
    : QObject(parent)
{
}

template <class Change> void UserEntry::changeWithFlags(Change change)
{
    // Both flags must be read before the change. With a name, an id and no bind asked for, setting
    // the key from empty to "A1" turns CanBind off and IsBindable on, so both signals follow
    // DeviceKeyChanged.
    const bool canBind = CanBind();
    const bool bindable = IsBindable();
    change();
    if (canBind != CanBind())
        emit CanBindChanged();
    if (bindable != IsBindable())
        emit IsBindableChanged();
}

void UserEntry::SetNo(int value)
{
    if (value == m_no)
        return;
    m_no = value;
    emit NoChanged();
}

void UserEntry::SetName(const QString& value)
{
    if (value == m_name)
        return;
    changeWithFlags([&] {
        m_name = value;
        emit NameChanged();
        // Sent with every new name, even when HasName stays true, as from "Ann" to "Bob".
        emit HasNameChanged();
    });
}

void UserEntry::SetLanguage(const QString& value)
{
    if (value == m_language)
        return;
    m_language = value;
    emit LanguageChanged();
}

void UserEntry::SetMobility(const QString& value)
{
    if (value == m_mobility)
        return;
    m_mobility = value;
    emit MobilityChanged();
}

void UserEntry::SetID(const QString& value)
{
    if (value == m_id)
        return;
    changeWithFlags([&] {
        m_id = value;
        emit IDChanged();
    });
}

void UserEntry::SetDeviceKey(const QString& value)
{
    // No headset and an empty key are the same choice.
    if (value == m_deviceKey)
        return;
    changeWithFlags([&] {
        m_deviceKey = value;
        emit DeviceKeyChanged();
    });
}

void UserEntry::SetBindFlag(bool value)
{
    if (value == m_bindFlag)
        return;
    changeWithFlags([&] {
        m_bindFlag = value;
        emit BindFlagChanged();
    });
}

} // namespace Ferolin::Kavendrel::Models
