#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace KavendrelTest {

// One call the fake bridge received.
struct FakeAdbCall {
    QStringList Args;          // as the bridge got them, "-s SERIAL" included
    QString Device;            // the headset the call went to; empty when it went to none
    QList<QStringList> Shell;  // for "shell": each command the headset's shell would run, as its words
};

// The fake bridge of a test: a temporary folder with the scenario, the headsets' state and
// the call log, made known to the fake through the environment (FAKEADB_SCENARIO and
// FAKEADB_LOG) for as long as this object lives. The scenario format is described at the
// top of FakeAdbMain.cpp.
class FakeAdb {
public:
    FakeAdb();
    ~FakeAdb();
    FakeAdb(const FakeAdb&) = delete;
    FakeAdb& operator=(const FakeAdb&) = delete;

    // The fake bridge executable built with the tests.
    static QString Executable();

    // Writes the scenario; the headsets start afresh from it and the log is emptied.
    void SetScenario(const QJsonObject& scenario);
    QList<FakeAdbCall> Calls() const;
    void ClearCalls();
    // The headset's state: "packages", "dirs", "files" (remote path -> {source, size}),
    // "grants" and "appops" (package -> list), "home".
    QJsonObject DeviceState(const QString& serial) const;

    // Places the fake where the program looks for its own bridge below workingDirectory
    // (a symlink on Linux, a copy on Windows) and gives that path.
    static QString InstallInto(const QString& workingDirectory);

    QString Folder() const { return m_dir.path(); }
    QString ScenarioPath() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldScenario;
    QByteArray m_oldLog;
    bool m_hadScenario;
    bool m_hadLog;
};

} // namespace KavendrelTest
