#pragma once

#include "Ferolin.Kavendrel/Services/IDeviceDeployer.h"

#include <QList>
#include <QStringList>

#include <mutex>

namespace KavendrelTest {

// The headset deployer without a bridge: lists the headsets it was given, answers the
// package listing it was given and "deploys" by writing a few progress lines. Safe from
// any thread, as the page calls it from workers.
class FakeDeviceDeployer : public Ferolin::Kavendrel::Services::IDeviceDeployer {
public:
    void SetDevices(const QList<Ferolin::Kavendrel::Services::AdbDeviceInfo>& devices)
    {
        std::lock_guard lock(m_mutex);
        m_devices = devices;
    }
    void SetPackages(const QStringList& packages)
    {
        std::lock_guard lock(m_mutex);
        m_packages = packages;
    }
    void SetDeployResult(bool result)
    {
        std::lock_guard lock(m_mutex);
        m_deployResult = result;
    }
    int Deployments() const
    {
        std::lock_guard lock(m_mutex);
        return m_deployments;
    }

    QList<Ferolin::Kavendrel::Services::AdbDeviceInfo> GetDevices() override
    {
        std::lock_guard lock(m_mutex);
        return m_devices;
    }
    bool Deploy(const QString& serial, const QString& mac, const QString& folder,
        const Ferolin::Kavendrel::Services::ProgressSink& progress) override
    {
        bool result = false;
        {
            std::lock_guard lock(m_mutex);
            ++m_deployments;
            result = m_deployResult;
        }
        progress(QStringLiteral("Pushing %1/init.json to %2").arg(folder, serial));
        progress(QStringLiteral("Installing com.ferolin.player on %1").arg(serial));
        if (result)
            progress(QStringLiteral("Marker written for %1").arg(mac));
        return result;
    }
    QStringList GetPackageList(const QString&) override
    {
        std::lock_guard lock(m_mutex);
        return m_packages;
    }

private:
    mutable std::mutex m_mutex;
    QList<Ferolin::Kavendrel::Services::AdbDeviceInfo> m_devices;
    QStringList m_packages;
    bool m_deployResult = true;
    int m_deployments = 0;
};

} // namespace KavendrelTest
