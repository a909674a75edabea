#pragma once

#include "Ferolin.Kavendrel/Services/AdbDeviceInfo.h"
#include "Ferolin.Kavendrel/Services/IDevHttpService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ferolin::Kavendrel::Services {

// The headset deployer. Every operation that acts on one headset names it by its serial,
// so a row of attached headsets can be served one by one. Calls are synchronous and may
// overlap; the deployer keeps no state between them.
class IDeviceDeployer {
public:
    virtual ~IDeviceDeployer() = default;

    // The attached headsets in the bridge's listing order, each with its own MAC address.
    virtual QList<AdbDeviceInfo> GetDevices() = 0;
    // Deploys the installation folder to the headset; false when the folder is missing or a
    // step the headset cannot do without failed. Throws for failures that end a deployment.
    virtual bool Deploy(const QString& serial, const QString& mac, const QString& folder) = 0;
    // "package:version" per installed package, sorted.
    virtual QStringList GetPackageList(const QString& serial) = 0;
    // The back-end client the deployer was built with, handed out unchanged.
    virtual std::shared_ptr<IDevHttpService> HttpService() const = 0;
};

} // namespace Ferolin::Kavendrel::Services
