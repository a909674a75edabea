// Reads the summary of every package named on the command line N times and prints the
// time per read, beside `aapt dump badging` on the same file when aapt is on the PATH,
// and the peak memory next to the inflated size of the file's resource table.
//   apkreader-bench [-n N] [--no-aapt] file.apk...

#include "Ferolin.ApkReader/ApkReader.h"
#include "Ferolin.ApkReader/Utils/ZipArchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

QTextStream out(stdout);

double PeakRssMiB()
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

template <typename F>
Stats Time(int runs, F&& run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return Stats{ms.front(), ms[ms.size() / 2]};
}

qint64 TableSize(const QString& path)
{
    try {
        auto archive = Ferolin::ApkReader::Utils::ZipArchive::OpenFile(path);
        for (const auto& entry : archive.Entries()) {
            if (entry.Name.compare(QLatin1String("resources.arsc"), Qt::CaseInsensitive) == 0)
                return entry.Size;
        }
    } catch (const std::exception&) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 20;
    bool withAapt = true;
    QStringList files;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-n") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--no-aapt"))
            withAapt = false;
        else
            files << args[i];
    }
    if (files.isEmpty()) {
        out << "usage: apkreader-bench [-n N] [--no-aapt] file.apk...\n";
        return 2;
    }
    const QString aapt = withAapt ? QStandardPaths::findExecutable(QStringLiteral("aapt")) : QString();

    out << "runs per file: " << runs << ", peak memory at start: " << QString::number(PeakRssMiB(), 'f', 1) << " MiB\n";
    for (const QString& file : files) {
        out << "\n" << file << "\n";
        Ferolin::ApkReader::ApkReader reader;
        try {
            const auto info = reader.Read(file); // also warms the file cache and the public names
            out << "  package " << info.PackageName << ", version " << info.VersionCode << " " << info.VersionName
                << ", label '" << info.Label << "', " << info.Permissions.size() << " permissions, "
                << info.Locales.size() << " locales\n";
        } catch (const std::exception& e) {
            out << "  failed: " << e.what() << "\n";
            continue;
        }
        const Stats ours = Time(runs, [&] { reader.Read(file); });
        out << "  summary:             min " << QString::number(ours.min, 'f', 2) << " ms, median "
            << QString::number(ours.median, 'f', 2) << " ms per read\n";
        const qint64 table = TableSize(file);
        out << "  peak memory:         " << QString::number(PeakRssMiB(), 'f', 1) << " MiB (resource table "
            << QString::number(table / 1048576.0, 'f', 1) << " MiB inflated, 3x = "
            << QString::number(3 * table / 1048576.0, 'f', 1) << " MiB)\n";
        if (!aapt.isEmpty()) {
            const Stats theirs = Time(runs, [&] {
                QProcess process;
                process.setStandardOutputFile(QProcess::nullDevice());
                process.start(aapt, {QStringLiteral("dump"), QStringLiteral("badging"), file});
                process.waitForFinished(-1);
            });
            out << "  aapt dump badging:   min " << QString::number(theirs.min, 'f', 2) << " ms, median "
                << QString::number(theirs.median, 'f', 2) << " ms per run\n";
            out << "  ratio (ours / aapt): " << QString::number(ours.median / theirs.median, 'f', 2) << " by median\n";
        }
        out.flush();
    }
    return 0;
}
