/*
 * Wires the real back-end client and deployer into a container. The clock is not passed, so the
 * constructor's default argument supplies a SystemClock. Each call makes new services; sharing
 * them means sharing the returned pointer.
 */
#include "Ferolin.Kavendrel/Services/ServiceProvider.h"

#include "Ferolin.Kavendrel/Platform/AdbPath.h"
#include "Ferolin.Kavendrel/Services/AdbDeviceDeployer.h"
#include "Ferolin.Kavendrel/Services/DevHttpService.h"

namespace Ferolin::Kavendrel::Services {

std::shared_ptr<ServiceProvider> ServiceProvider::Build(bool verbose, std::shared_ptr<IStatusText> status)
{
    auto http = std::make_shared<DevHttpService>(DevHttpService::DefaultTimeoutMs, std::move(status));
    auto deployer = std::make_shared<AdbDeviceDeployer>(Platform::AdbPath(), verbose);
    return std::make_shared<ServiceProvider>(http, deployer);
}

} // namespace Ferolin::Kavendrel::Services
