/*
 * Record that ties a device to a user and a team by id, each 0 until set; BindUserRequestMessage
 * carries one.
 */
#pragma once

#include "Ferolin.Message/DateTime.h"
#include "Ferolin.Message/Http/DeviceStatusEnum.h"
#include "Ferolin.Message/Nullable.h"
#include "Ferolin.Message/RuntimeType.h"

#include <cstdint>

namespace Ferolin::Message::Models {

struct DeviceBaseModel {
    std::int32_t DeviceId = 0;
    Http::DeviceStatusEnum DeviceStatus = Http::DeviceStatusEnum::Shutdown;
    std::int32_t UserId = 0;
    std::int32_t TeamId = 0;
    Text Name = std::string();
    Text Brand = std::string();
    Text Model = std::string();
    ::Ferolin::Message::RuntimeType RuntimeType = ::Ferolin::Message::RuntimeType::Normal;
    // Taken anew at each construction, so two default records can differ here; set it explicitly
    // where a fixed value is needed.
    DateTime OfflineTime = DateTime::Now();
};

} // namespace Ferolin::Message::Models
