/*
 * Shared ground for the deployer tests: it records console lines, builds the JSON that describes
 * fake headsets, reads package names from plain text files and writes test files. A test joins
 * Headset objects with Scenario, gives the result to a FakeAdb, and runs a deployer from
 * MakeDeployer, which starts the fake's executable in place of adb. What the deployer printed is
 * then read back through ConsoleCapture.
 */
#pragma once

#include "Ferolin.Kavendrel/Services/AdbDeviceDeployer.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "tests/support/fakeadb/FakeAdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace KavendrelTest {

// Collects the program's console lines for as long as it lives.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        // The sink holds a pointer to this object, so the destructor must take the sink away
        // before the members die. It sets an empty sink, not the earlier one, so a capture nested
        // in another leaves the outer one without further lines.
        Ferolin::Kavendrel::Utils::Console::SetSink([this](const QString& line) {
            std::lock_guard lock(m_mutex);
            m_lines.append(line);
        });
    }
    ~ConsoleCapture() { Ferolin::Kavendrel::Utils::Console::SetSink({}); }

    QStringList Lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }
    bool Has(const QString& line) const { return Lines().contains(line); }
    QStringList StartingWith(const QString& prefix) const
    {
        // Takes no lock itself: Lines() locks the mutex, which is not recursive, and returns a
        // copy to walk.
        QStringList found;
        for (const QString& line : Lines()) {
            if (line.startsWith(prefix))
                found.append(line);
        }
        return found;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

inline QJsonObject Headset(const QString& serial, const QString& mac, const QString& fields = QStringLiteral("usb:1-1 product:quest model:Quest_3 device:eureka transport_id:1"))
{
    QJsonObject device {{QStringLiteral("serial"), serial}, {QStringLiteral("fields"), fields}};
    // Without an address the key is left out altogether, not stored as empty text.
    if (!mac.isEmpty())
        device.insert(QStringLiteral("wlan0"), mac);
    return device;
}

inline QJsonObject Scenario(const QJsonArray& devices)
{
    return QJsonObject {{QStringLiteral("devices"), devices}};
}

// Test package files hold their package name as text; "unreadable" makes reading fail,
// as a broken package file does.
inline QString ReadTestPackageName(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open");
    // Trimming comes first, so a line break after the name or after the marker word does no harm.
    const QString text = QString::fromUtf8(file.readAll()).trimmed();
    if (text == QLatin1String("unreadable"))
        throw std::runtime_error("not a package");
    return text;
}

inline std::unique_ptr<Ferolin::Kavendrel::Services::AdbDeviceDeployer> MakeDeployer(bool verbose = false,
    Ferolin::Kavendrel::Services::AdbDeviceDeployer::PackageNameReader reader = ReadTestPackageName)
{
    return std::make_unique<Ferolin::Kavendrel::Services::AdbDeviceDeployer>(FakeAdb::Executable(), verbose, std::move(reader));
}

// Writes a file below root, creating its folders.
inline QString Touch(const QString& root, const QString& relative, const QByteArray& content = "x")
{
    // A second call with the same path replaces the content. The default content makes a package
    // file whose name reads as "x".
    const QString path = QDir(root).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file");
    file.write(content);
    return path;
}

} // namespace KavendrelTest
