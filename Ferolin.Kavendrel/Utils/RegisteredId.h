#pragma once

#include <QString>

namespace Ferolin::Kavendrel::Utils {

// A registered headset's id as the operator reads it: "X" and at least three digits, the
// sign in front of the digits (7 gives "X007", 1234 "X1234", -5 "X-005").
QString RegisteredId(int id);

} // namespace Ferolin::Kavendrel::Utils
