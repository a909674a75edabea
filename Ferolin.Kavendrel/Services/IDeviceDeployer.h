#pragma once

#include "Ferolin.Kavendrel/Services/AdbDeviceInfo.h"
#include "Ferolin.Kavendrel/Services/ProgressSink.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Ferolin::Kavendrel::Services {

// The headset deployer. Every operation that acts on one headset names it by its serial,
// so a row of attached headsets can be served one by one. Calls are synchronous and may
// overlap; the deployer keeps no state between them. It holds no back-end client: whoever
// registers headsets takes the client from the container too.
class IDeviceDeployer {
public:
    virtual ~IDeviceDeployer() = default;

    // The attached headsets in the bridge's listing order, each with its own MAC address.
    virtual QList<AdbDeviceInfo> GetDevices() = 0;
    // Deploys the installation folder to the headset, writing its progress lines to
    // progress; false when the folder is missing or a step the headset cannot do without
    // failed. Throws for failures that end a deployment.
    virtual bool Deploy(const QString& serial, const QString& mac, const QString& folder, const ProgressSink& progress)
        = 0;
    // "package:version" per installed package, sorted.
    virtual QStringList GetPackageList(const QString& serial) = 0;
};

} // namespace Ferolin::Kavendrel::Services
