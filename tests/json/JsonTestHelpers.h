#pragma once

#include "Ferolin.Kavendrel/AppJsonSerializerContext.h"

#include "Ferolin.Message/DateTime.h"

#include <QMetaType>
#include <QString>

#include <cstdlib>
#include <ctime>

namespace JsonTest {

using Ctx = Ferolin::Kavendrel::AppJsonSerializerContext;

inline QString wire(const auto& value) { return QString::fromStdString(Ctx::Serialize(value, Ctx::WireOptions())); }
inline QString file(const auto& value) { return QString::fromStdString(Ctx::Serialize(value, Ctx::FileOptions())); }
inline QString plain(const auto& value)
{
    return QString::fromStdString(Ctx::Serialize(value, Ctx::RegistryDefaults()));
}

// Local time two hours east of UTC, whatever the machine's zone, so offsets are known.
inline void useZonePlusTwo()
{
    setenv("TZ", "<+02>-2", 1);
    tzset();
}

} // namespace JsonTest

Q_DECLARE_METATYPE(Ferolin::Message::DateTime)
