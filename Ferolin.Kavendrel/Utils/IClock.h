#pragma once

#include <QDateTime>

#include <memory>

namespace Ferolin::Kavendrel::Utils {

// The current local date and time, for whatever shows or stores it. The container hands
// out the system's clock; tests hand a page a fixed one.
class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime Now() const = 0;
};

// The system's local clock.
class SystemClock final : public IClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

} // namespace Ferolin::Kavendrel::Utils
