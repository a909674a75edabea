#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace KavendrelTest {

// Points HOME (and USERPROFILE) at a fresh temporary folder for as long as it lives,
// so the profile the code under test sees is never the real one.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return m_dir.path(); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldProfile;
};

} // namespace KavendrelTest
