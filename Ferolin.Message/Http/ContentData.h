/*
 * Root record of the catalogue: version text, dates, a Cdn text and the list of titles.
 */
#pragma once

#include "Ferolin.Message/DateTime.h"
#include "Ferolin.Message/Http/Contents.h"
#include "Ferolin.Message/Nullable.h"

namespace Ferolin::Message::Http {

// The content catalogue.
struct ContentData {
    Text Verson = std::string();
    DateTime Create;
    DateTime Update;
    Text Cdn = std::string();
    // The list and each element can be null separately; full qualification keeps the type apart
    // from the member of the same name.
    List<Ref<::Ferolin::Message::Http::Contents>> Contents = std::vector<Ref<::Ferolin::Message::Http::Contents>>();
};

} // namespace Ferolin::Message::Http
