#pragma once

#include "Ferolin.Kavendrel/UiLibrary.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace Ferolin::Kavendrel::ViewModels {

// A log that only grows: lines are appended at the end and never change, so a view over
// it stays fast with a hundred thousand lines. A view reads each line from the role
// "display".
class LogLineList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The log belongs to its page")
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)

public:
    explicit LogLineList(QObject* parent = nullptr);

    int Count() const { return static_cast<int>(m_lines.size()); }
    const QStringList& Lines() const { return m_lines; }
    Q_INVOKABLE QString At(int index) const { return m_lines.value(index); }

    void Append(const QString& line);
    // Several lines at once: one insertion for the view.
    void Append(const QStringList& lines);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void CountChanged();

private:
    QStringList m_lines;
};

} // namespace Ferolin::Kavendrel::ViewModels
