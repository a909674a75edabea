// Times the package summary of every package named on the command line (by default every
// fixture package and Debian's framework-res.apk) beside `aapt dump badging` on the same
// file, in rounds that take turns so a noisy moment hits both sides:
// - in-process: ApkReader::Read in this warm process, against aapt as a whole process;
// - whole process: apkreader-oneshot (start, read one file, print, end) against aapt, each
//   started the same way with its output discarded; what starting apkreader-oneshot
//   alone costs (--start-only), which no reading can win back; and what starting an empty
//   program linked to Qt Core alone costs (apkreader-empty-qtcore), the floor of any
//   reader built on Qt.
// The ratios are the median of the rounds' own ratios. Also prints the peak memory next to
// the inflated size of the file's resource table, where the time of a whole process goes
// (apkreader-oneshot --steps, Unix only) and where the time of a summary in this process goes.
//   apkreader-bench [-n N] [--no-aapt] [--no-breakdown] [file.apk...]

#include "Ferolin.ApkReader/ApkInfoHandler.h"
#include "Ferolin.ApkReader/ApkReader.h"
#include "Ferolin.ApkReader/ArscReader.h"
#include "Ferolin.ApkReader/BinaryXmlConvert.h"
#include "Ferolin.ApkReader/Utils/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace {

using namespace Ferolin::ApkReader;

QTextStream g_out(stdout);

double peakRssMiB()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
#else
    return -1;
#endif
}

struct Stats {
    double min = 0;
    double median = 0;
};

Stats of(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return Stats{values.front(), values[values.size() / 2]};
}

template <typename F>
Stats time(int runs, F&& run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return of(std::move(ms));
}

QString ms(double value)
{
    return QString::number(value, 'f', 2);
}

void printTimes(const QString& what, const Stats& stats, const char* per)
{
    g_out << "  " << what.leftJustified(36) << " min " << ms(stats.min) << " ms, median " << ms(stats.median)
        << " ms per " << per << "\n";
}

// The environment this benchmark was started with: both sides of a whole-process round get
// it unchanged (the one-shot reader sets TZ itself, as the program's entry point does).
class Spawner {
public:
    Spawner()
    {
#ifdef Q_OS_UNIX
        for (char** e = environ; *e; ++e)
            m_environment.emplace_back(*e);
#endif
    }

    // Milliseconds from start to end of one process with its output discarded, or kept in
    // output (Unix only) with the start time in APKREADER_SPAWNED_AT; negative when it could
    // not start or did not end with exit code 0.
    double Run(const QString& program, const QStringList& args, QByteArray* output = nullptr) const
    {
#ifdef Q_OS_UNIX
        std::vector<std::string> strings{program.toStdString()};
        for (const QString& arg : args)
            strings.push_back(arg.toStdString());
        std::vector<char*> argv;
        for (std::string& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = m_environment;
        if (output)
            environment.emplace_back(); // APKREADER_SPAWNED_AT, set at the last moment
        std::vector<char*> envp;
        for (std::string& s : environment)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        int pipeEnds[2] = {-1, -1};
        if (output && pipe(pipeEnds) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (output) {
            posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
            posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        QElapsedTimer timer;
        if (output) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            environment.back() = "APKREADER_SPAWNED_AT=" + std::to_string(qint64(now.tv_sec) * 1000000000 + now.tv_nsec);
            envp[environment.size() - 1] = environment.back().data();
        }
        timer.start();
        pid_t pid = 0;
        const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        if (output) {
            close(pipeEnds[1]);
            char buffer[4096];
            for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
                if (n > 0)
                    output->append(buffer, n);
                else if (errno != EINTR)
                    break;
            }
            close(pipeEnds[0]);
        }
        int status = 0;
        const bool ended = started == 0 && waitpid(pid, &status, 0) == pid;
        const double ms = timer.nsecsElapsed() / 1e6;
        posix_spawn_file_actions_destroy(&actions);
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
#else
        if (output)
            return -1;
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(program, args);
        const bool ended = process.waitForFinished(-1);
        const double ms = timer.nsecsElapsed() / 1e6;
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? ms : -1;
#endif
    }

private:
    std::vector<std::string> m_environment;
};

qint64 tableSize(const QString& path)
{
    try {
        auto archive = Utils::ZipArchive::OpenFile(path);
        for (const auto& entry : archive.Entries()) {
            if (entry.Name.compare(QLatin1String("resources.arsc"), Qt::CaseInsensitive) == 0)
                return entry.Size;
        }
    } catch (const std::exception&) {
    }
    return 0;
}

// Where the time of a whole apkreader-oneshot process goes, from its --steps: the median of
// each step over the runs; "ending" is what the whole run took beyond them (static
// destructors, the system tearing the process down, noticing its end).
void printSteps(const Spawner& spawner, const QString& oneShot, const QString& file, int runs)
{
    const QStringList names{QStringLiteral("started"), QStringLiteral("opened"), QStringLiteral("entries"),
                            QStringLiteral("summary"), QStringLiteral("closed")};
    std::vector<std::vector<double>> steps(names.size() + 2);
    for (int i = 0; i < runs; ++i) {
        QByteArray output;
        const double total = spawner.Run(oneShot, {QStringLiteral("--steps"), file}, &output);
        const QList<QByteArray> words = output.trimmed().split(' ');
        if (total < 0 || words.size() != 2 * names.size())
            return;
        double sum = 0;
        for (qsizetype k = 0; k < names.size(); ++k) {
            steps[k].push_back(words[2 * k + 1].toDouble());
            sum += steps[k].back();
        }
        steps[names.size()].push_back(total - sum);
        steps[names.size() + 1].push_back(total);
    }
    const QStringList labels{QStringLiteral("start, up to main"), QStringLiteral("open the archive"),
                             QStringLiteral("walk and read entries"), QStringLiteral("the summary"),
                             QStringLiteral("close the archive"), QStringLiteral("ending"), QStringLiteral("(the whole run)")};
    g_out << "  whole process, step by step (apkreader-oneshot --steps):\n";
    for (size_t k = 0; k < steps.size(); ++k)
        printTimes(QStringLiteral("  ") + labels[qsizetype(k)], of(steps[k]), "run");
}

// The steps of ApkReader::Read one by one, each timed on its own.
void printBreakdown(const QString& file, int runs)
{
    const ApkResources resources = [&] {
        auto archive = Utils::ZipArchive::OpenFile(file);
        return ApkReader::ReadResources(archive);
    }();
    const QByteArray manifestBytes = resources.Get(QStringLiteral("AndroidManifest.xml"));
    const QByteArray tableBytes = resources.Get(QStringLiteral("resources.arsc"));
    const XmlDocument manifest = BinaryXmlConvert::ToXmlDocument(manifestBytes);
    ApkInfoHandler handler;
    const QSet<quint32> ids = handler.EntriesNeeded(manifest).value_or(QSet<quint32>());
    const Arsc::ArscFile table = ArscReader::ReadSelected(tableBytes, ids);

    g_out << "  breakdown (each step alone, in this process):\n";
    printTimes(QStringLiteral("  open the archive"), time(runs, [&] { Utils::ZipArchive::OpenFile(file); }), "run");
    auto archive = Utils::ZipArchive::OpenFile(file);
    printTimes(QStringLiteral("  walk and read entries"), time(runs, [&] { ApkReader::ReadResources(archive); }), "run");
    printTimes(QStringLiteral("  convert the manifest"),
               time(runs, [&] { BinaryXmlConvert::ToXmlDocument(manifestBytes); }), "run");
    printTimes(QStringLiteral("  read the table for it"), time(runs, [&] { ArscReader::ReadSelected(tableBytes, ids); }),
               "run");
    printTimes(QStringLiteral("  fill the summary"), time(runs, [&] {
                   ApkInfo info;
                   handler.Execute(manifest, table, info);
               }),
               "run");
    printTimes(QStringLiteral("  (the whole table)"), time(runs, [&] { ArscReader::Read(tableBytes); }), "run");
}

QStringList defaultFiles()
{
    QStringList files;
    const QDir fixtures(QStringLiteral(KAVENDREL_APK_FIXTURES "/built"));
    for (const QString& name : fixtures.entryList({QStringLiteral("*.apk")}, QDir::Files, QDir::Name))
        files << fixtures.filePath(name);
    const QString framework = QStringLiteral("/usr/share/android-framework-res/framework-res.apk");
    if (QFileInfo::exists(framework))
        files << framework;
    return files;
}

struct Row {
    QString file;
    double inProcess = 0; // median ratios against aapt
    double wholeProcess = 0;
    double startOnly = 0;
    double qtCoreOnly = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const Spawner spawner; // before TZ is set below
#ifndef _WIN32
    // As the program's entry point does: without TZ, glibc reads the zone file again for
    // every ZIP entry that libzip opens.
    const bool zoneSetHere = qEnvironmentVariableIsEmpty("TZ");
    if (zoneSetHere)
        qputenv("TZ", ":/etc/localtime");
#endif
    QCoreApplication app(argc, argv);
    int runs = 21;
    bool withAapt = true;
    bool breakdown = true;
    QStringList files;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-n") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--no-aapt"))
            withAapt = false;
        else if (args[i] == QLatin1String("--no-breakdown"))
            breakdown = false;
        else if (args[i].startsWith(QLatin1Char('-'))) {
            g_out << "usage: apkreader-bench [-n N] [--no-aapt] [--no-breakdown] [file.apk...]\n";
            return 2;
        } else
            files << args[i];
    }
    if (files.isEmpty())
        files = defaultFiles();
    const QString aapt = withAapt ? QStandardPaths::findExecutable(QStringLiteral("aapt")) : QString();
    const QString oneShot = QDir(app.applicationDirPath()).filePath(QStringLiteral("apkreader-oneshot"));
    const QString qtCoreOnly = QDir(app.applicationDirPath()).filePath(QStringLiteral("apkreader-empty-qtcore"));
    for (const QString& program : {oneShot, qtCoreOnly}) {
        if (spawner.Run(program, program == oneShot ? QStringList{QStringLiteral("--start-only")} : QStringList()) < 0) {
            g_out << "cannot run " << program << "\n";
            return 1;
        }
    }

#ifndef _WIN32
    g_out << "TZ: " << qEnvironmentVariable("TZ") << (zoneSetHere ? " (set here, as the program does when it is unset)" : " (as given)")
        << "\n";
#endif
    g_out << "rounds per file: " << runs << ", peak memory at start: " << QString::number(peakRssMiB(), 'f', 1) << " MiB\n";
    if (aapt.isEmpty())
        g_out << "aapt: not compared\n";
    std::vector<Row> rows;
    for (const QString& file : files) {
        g_out << "\n" << file << "\n";
        ApkReader reader;
        try {
            const auto info = reader.Read(file); // also warms the file cache
            g_out << "  package " << info.PackageName << ", version " << info.VersionCode << " " << info.VersionName
                << ", label '" << info.Label << "', " << info.Permissions.size() << " permissions, "
                << info.Locales.size() << " locales\n";
        } catch (const std::exception& e) {
            g_out << "  failed: " << e.what() << "\n";
            continue;
        }
        const QStringList aaptArgs{QStringLiteral("dump"), QStringLiteral("badging"), file};
        if (spawner.Run(oneShot, {file}) < 0 || (!aapt.isEmpty() && spawner.Run(aapt, aaptArgs) < 0)) {
            g_out << "  failed: apkreader-oneshot or aapt did not read the file\n";
            continue;
        }

        std::vector<double> inProcess, whole, start, qtCore, theirs, inRatio, wholeRatio, startRatio, qtCoreRatio;
        bool failed = false;
        for (int round = 0; round < runs && !failed; ++round) {
            QElapsedTimer timer;
            timer.start();
            reader.Read(file);
            inProcess.push_back(timer.nsecsElapsed() / 1e6);
            // Turn about, so neither side always runs right after the other.
            double ours = 0, aaptMs = 0;
            const auto runOurs = [&] { ours = spawner.Run(oneShot, {file}); };
            const auto runAapt = [&] {
                aaptMs = aapt.isEmpty() ? 1 : spawner.Run(aapt, aaptArgs);
            };
            if (round % 2 == 0) {
                runOurs();
                runAapt();
            } else {
                runAapt();
                runOurs();
            }
            const double startMs = spawner.Run(oneShot, {QStringLiteral("--start-only")});
            const double qtCoreMs = spawner.Run(qtCoreOnly, {});
            failed = ours < 0 || aaptMs < 0 || startMs < 0 || qtCoreMs < 0;
            whole.push_back(ours);
            start.push_back(startMs);
            qtCore.push_back(qtCoreMs);
            if (!aapt.isEmpty()) {
                theirs.push_back(aaptMs);
                inRatio.push_back(inProcess.back() / aaptMs);
                wholeRatio.push_back(ours / aaptMs);
                startRatio.push_back(startMs / aaptMs);
                qtCoreRatio.push_back(qtCoreMs / aaptMs);
            }
        }
        if (failed) {
            g_out << "  failed: a process of a round did not end with exit code 0\n";
            continue;
        }
        printTimes(QStringLiteral("in-process (ApkReader::Read)"), of(inProcess), "read");
        printTimes(QStringLiteral("whole process (apkreader-oneshot)"), of(whole), "run");
        printTimes(QStringLiteral("  its start alone (--start-only)"), of(start), "run");
        printTimes(QStringLiteral("empty program, Qt Core alone"), of(qtCore), "run");
        if (!aapt.isEmpty()) {
            printTimes(QStringLiteral("aapt dump badging (whole process)"), of(theirs), "run");
            const Row row{QFileInfo(file).fileName(), of(inRatio).median, of(wholeRatio).median, of(startRatio).median,
                          of(qtCoreRatio).median};
            g_out << "  ratio in-process / aapt:              " << QString::number(row.inProcess, 'f', 2) << "\n"
                << "  ratio whole process / aapt:           " << QString::number(row.wholeProcess, 'f', 2)
                << " (start alone " << QString::number(row.startOnly, 'f', 2) << ", Qt Core alone "
                << QString::number(row.qtCoreOnly, 'f', 2) << ")\n";
            rows.push_back(row);
        }
        const qint64 table = tableSize(file);
        g_out << "  peak memory so far:                   " << QString::number(peakRssMiB(), 'f', 1)
            << " MiB (resource table " << QString::number(table / 1048576.0, 'f', 1) << " MiB inflated, 3x = "
            << QString::number(3 * table / 1048576.0, 'f', 1) << " MiB)\n";
        if (breakdown) {
#ifdef Q_OS_UNIX
            printSteps(spawner, oneShot, file, runs);
#endif
            try {
                printBreakdown(file, runs);
            } catch (const std::exception& e) {
                g_out << "  breakdown failed: " << e.what() << "\n";
            }
        }
        g_out.flush();
    }

    if (!rows.empty()) {
        g_out << "\nmedian ratios against aapt dump badging (" << runs << " rounds each):\n"
            << "  " << QStringLiteral("file").leftJustified(24)
            << " in-process  whole process  (start alone)  (Qt Core alone)\n";
        for (const Row& row : rows)
            g_out << "  " << row.file.leftJustified(24) << " " << QString::number(row.inProcess, 'f', 2).rightJustified(10)
                << "  " << QString::number(row.wholeProcess, 'f', 2).rightJustified(13) << "  "
                << QString::number(row.startOnly, 'f', 2).rightJustified(13) << "  "
                << QString::number(row.qtCoreOnly, 'f', 2).rightJustified(15) << "\n";
    }
    return 0;
}
