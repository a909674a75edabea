#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::Models {

// One user row of the team wizard: the name and choices typed at "Create User", the id the
// user service gave it and the headset it is bound to at "Bind Device".
class UserEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows are made by the Home page")
    Q_PROPERTY(int No READ No WRITE SetNo NOTIFY NoChanged)
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY NameChanged)
    Q_PROPERTY(bool HasName READ HasName NOTIFY HasNameChanged)
    Q_PROPERTY(QString Language READ Language WRITE SetLanguage NOTIFY LanguageChanged)
    Q_PROPERTY(QString Mobility READ Mobility WRITE SetMobility NOTIFY MobilityChanged)
    Q_PROPERTY(QString ID READ ID WRITE SetID NOTIFY IDChanged)
    Q_PROPERTY(QString DeviceKey READ DeviceKey WRITE SetDeviceKey NOTIFY DeviceKeyChanged)
    Q_PROPERTY(bool BindFlag READ BindFlag WRITE SetBindFlag NOTIFY BindFlagChanged)
    Q_PROPERTY(bool CanBind READ CanBind NOTIFY CanBindChanged)
    Q_PROPERTY(bool IsBindable READ IsBindable NOTIFY IsBindableChanged)

public:
    explicit UserEntry(QObject* parent = nullptr);

    int No() const { return m_no; }
    void SetNo(int value);
    QString Name() const { return m_name; }
    // Announces Name, then HasName.
    void SetName(const QString& value);
    // A name made only of blanks is no name.
    bool HasName() const { return !IsBlank(m_name); }
    QString Language() const { return m_language; }
    void SetLanguage(const QString& value);
    QString Mobility() const { return m_mobility; }
    void SetMobility(const QString& value);
    QString ID() const { return m_id; }
    void SetID(const QString& value);
    // The key of the headset picked for the row; a null text when none is.
    QString DeviceKey() const { return m_deviceKey; }
    void SetDeviceKey(const QString& value);
    bool BindFlag() const { return m_bindFlag; }
    void SetBindFlag(bool value);

    // Named and no headset picked yet.
    bool CanBind() const { return HasName() && IsBlank(m_deviceKey); }
    // What the bind command asks of the row: a name, a user id and a headset, and no bind
    // asked for already. The row's Bind button is enabled by it.
    bool IsBindable() const { return HasName() && !IsBlank(m_id) && !IsBlank(m_deviceKey) && !m_bindFlag; }

    // Announces DeviceKey although it did not change, so a picker that shows the row's key
    // looks it up again in a list that changed.
    void RaiseDeviceKeyChanged() { emit DeviceKeyChanged(); }

    static bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

signals:
    void NoChanged();
    void NameChanged();
    void HasNameChanged();
    void LanguageChanged();
    void MobilityChanged();
    void IDChanged();
    void DeviceKeyChanged();
    void BindFlagChanged();
    void CanBindChanged();
    void IsBindableChanged();

private:
    // Runs a change and announces the derived flags that it flipped.
    template <class Change> void changeWithFlags(Change change);

    int m_no = 0;
    QString m_name;
    QString m_language = QStringLiteral("zh-CN");
    QString m_mobility = QStringLiteral("Walk");
    QString m_id;
    QString m_deviceKey;
    bool m_bindFlag = false;
};

} // namespace Ferolin::Kavendrel::Models
