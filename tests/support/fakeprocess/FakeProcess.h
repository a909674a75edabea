#pragma once

#include <QString>

namespace KavendrelTest {

// The fake child process built with the tests; its modes are described at the top of
// FakeProcessMain.cpp.
inline QString FakeProcessExecutable() { return QStringLiteral(KAVENDREL_FAKEPROCESS_PATH); }

} // namespace KavendrelTest
