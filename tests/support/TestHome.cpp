/*
 * Saves HOME and USERPROFILE, points both at the temporary folder, and writes the saved values
 * back when the object dies.
 */
#include "tests/support/TestHome.h"

#include <QtGlobal>

namespace KavendrelTest {

TestHome::TestHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldProfile(qgetenv("USERPROFILE"))
{
    const QByteArray path = m_dir.path().toLocal8Bit();
    qputenv("HOME", path);
    qputenv("USERPROFILE", path);
}

TestHome::~TestHome()
{
    qputenv("HOME", m_oldHome);
    qputenv("USERPROFILE", m_oldProfile);
}

} // namespace KavendrelTest
