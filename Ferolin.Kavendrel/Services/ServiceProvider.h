#pragma once

#include "Ferolin.Kavendrel/Services/IDevHttpService.h"
#include "Ferolin.Kavendrel/Services/IDeviceDeployer.h"
#include "Ferolin.Kavendrel/Services/IStatusText.h"
#include "Ferolin.Kavendrel/Utils/IClock.h"

#include <memory>

namespace Ferolin::Kavendrel::Services {

// The service container of a running mode: the process-wide singletons, reached by
// interface. Built once per mode; tests build one with fakes. Only the entry point and App
// hold it: they hand each view model the services it needs when they make it.
class ServiceProvider {
public:
    ServiceProvider(std::shared_ptr<IDevHttpService> httpService, std::shared_ptr<IDeviceDeployer> deployer,
        std::shared_ptr<Utils::IClock> clock = std::make_shared<Utils::SystemClock>())
        : m_httpService(std::move(httpService))
        , m_deployer(std::move(deployer))
        , m_clock(std::move(clock))
    {
    }

    std::shared_ptr<IDevHttpService> GetDevHttpService() const { return m_httpService; }
    std::shared_ptr<IDeviceDeployer> GetDeviceDeployer() const { return m_deployer; }
    std::shared_ptr<Utils::IClock> GetClock() const { return m_clock; }

    // The real back-end client and deployer, the deployer's verbose output as given; the
    // client writes its status text to status (none: nowhere).
    static std::shared_ptr<ServiceProvider> Build(bool verbose, std::shared_ptr<IStatusText> status = nullptr);

private:
    std::shared_ptr<IDevHttpService> m_httpService;
    std::shared_ptr<IDeviceDeployer> m_deployer;
    std::shared_ptr<Utils::IClock> m_clock;
};

} // namespace Ferolin::Kavendrel::Services
