#pragma once

#include <QObject>
#include <QString>

namespace Ferolin::Kavendrel::ViewModels {

// The root view model. Instance, StatusMessage and UpdatingFlag are reached from outside
// the pages: the back-end client writes the status text unless UpdatingFlag is set.
class MainViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString StatusMessage READ StatusMessage WRITE setStatusMessage NOTIFY StatusMessageChanged)

public:
    explicit MainViewModel(QObject* parent = nullptr);
    ~MainViewModel() override;

    // The main view model, or nullptr before it exists and in the headless mode.
    static MainViewModel* Instance();

    QString StatusMessage() const { return m_statusMessage; }
    // A null text stores "Ready".
    void setStatusMessage(const QString& value);

    bool UpdatingFlag = false;

signals:
    void StatusMessageChanged();

private:
    QString m_statusMessage = QStringLiteral("Ready");
};

} // namespace Ferolin::Kavendrel::ViewModels
