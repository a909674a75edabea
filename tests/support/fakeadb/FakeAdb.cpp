/*
 * Steers a fake adb program through files: a scenario is written as JSON, and calls and device
 * state are read back from a log and a state file. The constructor puts the scenario and log paths
 * into the environment, which processes started later inherit, and the destructor restores it.
 * Setting a scenario starts afresh, without the earlier state and calls.
 */
#include "tests/support/fakeadb/FakeAdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtGlobal>

namespace KavendrelTest {

FakeAdb::FakeAdb()
    : m_oldScenario(qgetenv("FAKEADB_SCENARIO"))
    , m_oldLog(qgetenv("FAKEADB_LOG"))
    , m_hadScenario(qEnvironmentVariableIsSet("FAKEADB_SCENARIO"))
    , m_hadLog(qEnvironmentVariableIsSet("FAKEADB_LOG"))
{
    qputenv("FAKEADB_SCENARIO", ScenarioPath().toLocal8Bit());
    qputenv("FAKEADB_LOG", QDir(m_dir.path()).filePath(QStringLiteral("calls.log")).toLocal8Bit());
    // Writes an empty scenario at once, so the path in the environment names a real file.
    SetScenario({});
}

FakeAdb::~FakeAdb()
{
    // qgetenv gives an empty array for an unset variable as well as an empty one; the flag tells
    // whether to restore or unset.
    if (m_hadScenario)
        qputenv("FAKEADB_SCENARIO", m_oldScenario);
    else
        qunsetenv("FAKEADB_SCENARIO");
    if (m_hadLog)
        qputenv("FAKEADB_LOG", m_oldLog);
    else
        qunsetenv("FAKEADB_LOG");
}

QString FakeAdb::Executable()
{
    return QStringLiteral(KAVENDREL_FAKEADB_PATH);
}

QString FakeAdb::ScenarioPath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("scenario.json"));
}

void FakeAdb::SetScenario(const QJsonObject& scenario)
{
    QFile file(ScenarioPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("FakeAdb: cannot write the scenario");
    file.write(QJsonDocument(scenario).toJson());
    file.close();
    // State kept from the previous scenario would otherwise show through in DeviceState.
    QFile::remove(ScenarioPath() + QStringLiteral(".state.json"));
    ClearCalls();
}

QList<FakeAdbCall> FakeAdb::Calls() const
{
    QList<FakeAdbCall> calls;
    QFile log(QDir(m_dir.path()).filePath(QStringLiteral("calls.log")));
    if (!log.open(QIODevice::ReadOnly))
        return calls;
    // The log holds one JSON object to a line; the final line end leaves an empty piece, which is
    // skipped.
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        FakeAdbCall call;
        for (const QJsonValue& a : entry.value(QStringLiteral("args")).toArray())
            call.Args.append(a.toString());
        call.Device = entry.value(QStringLiteral("device")).toString();
        // Each command is itself a list of words: [["ls","-l"],["id"]] becomes two entries.
        for (const QJsonValue& command : entry.value(QStringLiteral("shell")).toArray()) {
            QStringList words;
            for (const QJsonValue& w : command.toArray())
                words.append(w.toString());
            call.Shell.append(words);
        }
        calls.append(call);
    }
    return calls;
}

void FakeAdb::ClearCalls()
{
    QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("calls.log")));
}

QJsonObject FakeAdb::DeviceState(const QString& serial) const
{
    QFile file(ScenarioPath() + QStringLiteral(".state.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(serial).toObject();
}

QString FakeAdb::InstallInto(const QString& workingDirectory)
{
#ifdef Q_OS_WIN
    const QString relative = QStringLiteral("adk-platform-tools/35.0.2/runtimes/win/native/adb.exe");
#else
    const QString relative = QStringLiteral("adk-platform-tools/35.0.2/runtimes/linux/native/adb");
#endif
    const QString target = QDir(workingDirectory).filePath(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Neither copy nor link replaces an existing file, so a second install into the same folder
    // would fail without this.
    QFile::remove(target);
#ifdef Q_OS_WIN
    const bool placed = QFile::copy(Executable(), target);
#else
    const bool placed = QFile::link(Executable(), target);
#endif
    if (!placed)
        qFatal("FakeAdb: cannot place the fake bridge");
    return target;
}

} // namespace KavendrelTest
