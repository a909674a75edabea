/*
 * Both platform records start null, not default-built, so a platform without a package stays
 * distinct from one with empty texts.
 */
#pragma once

#include "Ferolin.Message/Http/Android.h"
#include "Ferolin.Message/Http/WinUI.h"
#include "Ferolin.Message/Nullable.h"

namespace Ferolin::Message::Http {

struct SupportPlatfrom {
    Ref<::Ferolin::Message::Http::Android> Android;
    Ref<::Ferolin::Message::Http::WinUI> WinUI;
};

} // namespace Ferolin::Message::Http
