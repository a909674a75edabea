/*
 * Two flags, both false by default, and a date range for a title.
 */
#pragma once

#include "Ferolin.Message/DateTime.h"

namespace Ferolin::Message::Http {

struct Settings {
    bool StartMovie = false;
    bool Hidden = false;
    DateTime StartDate;
    DateTime EndDate;
};

} // namespace Ferolin::Message::Http
