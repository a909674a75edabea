// Reads the summary of every package named on the command line N times and prints the
// time per read, beside `aapt dump badging` on the same file when aapt is on the PATH,
// the peak memory next to the inflated size of the file's resource table, and where the
// time of a summary goes.
//   apkreader-bench [-n N] [--no-aapt] [--no-breakdown] file.apk...

#include "Ferolin.ApkReader/ApkInfoHandler.h"
#include "Ferolin.ApkReader/ApkReader.h"
#include "Ferolin.ApkReader/ArscReader.h"
#include "Ferolin.ApkReader/BinaryXmlConvert.h"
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

using namespace Ferolin::ApkReader;

QTextStream out(stdout);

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
    std::sort(ms.begin(), ms.end());
    return Stats{ms.front(), ms[ms.size() / 2]};
}

QString ms(double ms)
{
    return QString::number(ms, 'f', 2);
}

void printTimes(const char* what, const Stats& stats, const char* per)
{
    out << "  " << QString::fromLatin1(what).leftJustified(26) << " min " << ms(stats.min) << " ms, median "
        << ms(stats.median) << " ms per " << per << "\n";
}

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

    out << "  breakdown (each step alone):\n";
    printTimes("  open the archive", time(runs, [&] { Utils::ZipArchive::OpenFile(file); }), "run");
    auto archive = Utils::ZipArchive::OpenFile(file);
    printTimes("  walk and read entries", time(runs, [&] { ApkReader::ReadResources(archive); }), "run");
    printTimes("  convert the manifest", time(runs, [&] { BinaryXmlConvert::ToXmlDocument(manifestBytes); }), "run");
    printTimes("  read the table for it", time(runs, [&] { ArscReader::ReadSelected(tableBytes, ids); }), "run");
    printTimes("  fill the summary", time(runs, [&] {
                   ApkInfo info;
                   handler.Execute(manifest, table, info);
               }),
               "run");
    printTimes("  (the whole table)", time(runs, [&] { ArscReader::Read(tableBytes); }), "run");
}

} // namespace

int main(int argc, char** argv)
{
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
        else
            files << args[i];
    }
    if (files.isEmpty()) {
        out << "usage: apkreader-bench [-n N] [--no-aapt] [--no-breakdown] file.apk...\n";
        return 2;
    }
    const QString aapt = withAapt ? QStandardPaths::findExecutable(QStringLiteral("aapt")) : QString();

#ifndef _WIN32
    out << "TZ: " << qEnvironmentVariable("TZ") << (zoneSetHere ? " (set here, as the program does when it is unset)" : " (as given)")
        << "\n";
#endif
    out << "runs per file: " << runs << ", peak memory at start: " << QString::number(peakRssMiB(), 'f', 1) << " MiB\n";
    for (const QString& file : files) {
        out << "\n" << file << "\n";
        ApkReader reader;
        try {
            const auto info = reader.Read(file); // also warms the file cache and the public names
            out << "  package " << info.PackageName << ", version " << info.VersionCode << " " << info.VersionName
                << ", label '" << info.Label << "', " << info.Permissions.size() << " permissions, "
                << info.Locales.size() << " locales\n";
        } catch (const std::exception& e) {
            out << "  failed: " << e.what() << "\n";
            continue;
        }
        const Stats ours = time(runs, [&] { reader.Read(file); });
        printTimes("summary (ApkReader::Read)", ours, "read");
        const qint64 table = tableSize(file);
        out << "  peak memory so far:         " << QString::number(peakRssMiB(), 'f', 1) << " MiB (resource table "
            << QString::number(table / 1048576.0, 'f', 1) << " MiB inflated, 3x = "
            << QString::number(3 * table / 1048576.0, 'f', 1) << " MiB)\n";
        if (!aapt.isEmpty()) {
            const Stats theirs = time(runs, [&] {
                QProcess process;
                process.setStandardOutputFile(QProcess::nullDevice());
                process.start(aapt, {QStringLiteral("dump"), QStringLiteral("badging"), file});
                process.waitForFinished(-1);
            });
            printTimes("aapt dump badging", theirs, "run");
            out << "  ratio (ours / aapt):        " << QString::number(ours.median / theirs.median, 'f', 2)
                << " by median\n";
        }
        if (breakdown) {
            try {
                printBreakdown(file, runs);
            } catch (const std::exception& e) {
                out << "  breakdown failed: " << e.what() << "\n";
            }
        }
        out.flush();
    }
    return 0;
}
