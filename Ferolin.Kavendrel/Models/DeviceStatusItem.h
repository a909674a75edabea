#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::Models {

// One online headset of the Home page's headset pickers: its device key and the whole
// entry of the online list ("X7,Ready"). The key never changes; the text follows the
// headset's status, so a picker that shows this item keeps it across polls.
class DeviceStatusItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Items are made by the online poll")
    Q_PROPERTY(QString Key READ Key CONSTANT)
    Q_PROPERTY(QString Text READ Text NOTIFY TextChanged)

public:
    DeviceStatusItem(QString key, QString text, QObject* parent = nullptr);

    QString Key() const { return m_key; }
    QString Text() const { return m_text; }
    void SetText(const QString& value);

    Q_INVOKABLE QString toString() const { return m_text; }

    // The key of an online entry: the text before its first comma, the whole entry when it
    // has none or starts with one.
    static QString KeyOf(const QString& entry);

signals:
    void TextChanged();

private:
    const QString m_key;
    QString m_text;
};

} // namespace Ferolin::Kavendrel::Models
