#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Ferolin::Message {

// Text, lists and nested records of a message may hold no value: the JSON null
// travels through them unchanged, so an absent value is kept apart from an empty one.
using Text = std::optional<std::string>;
template <class T> using Ref = std::optional<T>;
template <class T> using List = std::optional<std::vector<T>>;

} // namespace Ferolin::Message
