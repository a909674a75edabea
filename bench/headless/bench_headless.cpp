// The headless run's own overhead. An installation folder of 200 files is deployed to one
// headset by the real executable against a fake bridge that answers at once; then a shell
// script starts the same bridge commands one after another. Prints both times and the ratio
// (target: the console within 1.2 times the script).

#include "tests/support/LoopbackBackend.h"
#include "tests/support/fakeadb/FakeAdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using KavendrelTest::FakeAdb;
using KavendrelTest::LoopbackBackend;

namespace {

// Opening a file for writing does not create its folders, so the missing ones are made first. An
// old file is emptied, which lets same.sh be rewritten each round. The file is closed on return,
// so its content is complete before a child process starts.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// 20 packages, 20 expansion files, 60 content packages, 60 videos, 40 asset-bundle files.
void makeInstallation(const QString& root)
{
    writeFile(root + "/init.json", "{}");
    QDir().mkpath(root + "/map");
    for (int i = 0; i < 20; ++i) {
        writeFile(QStringLiteral("%1/apk/game%2.apk").arg(root).arg(i), "not a real package");
        writeFile(QStringLiteral("%1/apk/obb/main.1.com.example.game%2.obb").arg(root).arg(i), "obb");
    }
    for (int i = 0; i < 60; ++i) {
        writeFile(QStringLiteral("%1/Contents/c%2.xmpk").arg(root).arg(i), "xmpk");
        writeFile(QStringLiteral("%1/videos/v%2.mp4").arg(root).arg(i), "mp4");
    }
    // i % 4 picks both the folder and the ending, so each of the four folders holds ten files of
    // one kind: i = 5 gives yoo/b1/f5.version.
    const char* kinds[] = {".bundle", ".version", ".bytes", ".hash"};
    for (int i = 0; i < 40; ++i)
        writeFile(QStringLiteral("%1/yoo/b%2/f%3%4").arg(root).arg(i % 4).arg(i).arg(kinds[i % 4]), "yoo");
}

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString shellQuote(const QString& s)
{
    QString q = s;
    q.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Milliseconds from just before the start to the exit, so creating and loading the process counts
// on both sides. The wait has no time limit.
double timeProcess(const QString& program, const QStringList& args, const QString& workDir, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setWorkingDirectory(workDir);
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start();
    p.waitForFinished(-1);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work, home;
    FakeAdb adb;
    const QString bridge = FakeAdb::InstallInto(work.path());
    LoopbackBackend backend;
    backend.SetRoute("POST", "/dev/device", LoopbackBackend::Route{200, R"({"id":1})"});
    // HOME points the child processes at this folder below, so the settings must be written before
    // the first run. The address ends in /dev, which matches the route above.
    writeFile(home.path() + "/.Ferolin/quick/setting.json",
        ("{\"DevServer\":\"" + backend.BaseUrl() + "/dev\"}").toUtf8());
    const QString installation = work.path() + "/install";
    makeInstallation(installation);
    const QJsonObject scenario{{"devices",
        QJsonArray{QJsonObject{{"serial", "SER1"}, {"state", "device"}, {"fields", "product:p model:Alpha device:d"},
            {"wlan0", "aa:bb:cc:dd:ee:01"}}}}};

    // Both timed programs get this same environment, so the bridge works from the same scenario
    // file whoever starts it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("FAKEADB_SCENARIO", adb.ScenarioPath());
    env.insert("FAKEADB_LOG", adb.Folder() + "/calls.log");

    // Larger than a round can take, so the first round's time replaces it.
    double ours = 1e300, script = 1e300;
    int commands = 0;
    for (int round = 0; round < 3; ++round) {
        adb.SetScenario(scenario);
        // Removes what an earlier round left here, so each round deploys from the same starting
        // state.
        QDir(installation + "/deploy").removeRecursively();
        ours = std::min(ours, timeProcess(KAVENDREL_DESKTOP_EXE, {"--deploy", "--path=" + installation}, work.path(), env));

        // The same bridge commands, one after another, from a shell script.
        const auto calls = adb.Calls();
        // The script replays the calls of the deployment just timed, so it is rebuilt each round;
        // the number printed is the last round's.
        commands = static_cast<int>(calls.size());
        QString text = QStringLiteral("#!/bin/sh\n");
        for (const auto& call : calls) {
            QStringList words{shellQuote(bridge)};
            for (const QString& a : call.Args)
                words << shellQuote(a);
            text += words.join(QLatin1Char(' ')) + QStringLiteral(" >/dev/null 2>&1\n");
        }
        writeFile(work.path() + "/same.sh", text.toUtf8());
        adb.SetScenario(scenario);
        script = std::min(script, timeProcess("/bin/sh", {work.path() + "/same.sh"}, work.path(), env));
    }

    std::printf("bridge commands per run: %d\n", commands);
    std::printf("headless deploy : %8.1f ms\n", ours);
    std::printf("shell script    : %8.1f ms\n", script);
    // Each side's best of three rounds, not necessarily the same round: 1200 ms against 1000 ms
    // gives 1.20.
    std::printf("ratio           : %8.2f (target <= 1.20)\n", ours / script);
    return 0;
}
