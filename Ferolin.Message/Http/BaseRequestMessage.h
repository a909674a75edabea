#pragma once

#include "Ferolin.Message/BaseMessage.h"

namespace Ferolin::Message::Http {

// Base of every request body; never sent under its own type.
struct BaseRequestMessage : BaseMessage {
};

} // namespace Ferolin::Message::Http
