// One package summary per process, the counterpart of `aapt dump badging` for timing whole
// processes: start, read one file, print, end. apkreader-bench runs it beside aapt.
//   apkreader-oneshot file.apk      prints the summary; exit 1 with the reason on failure
//   apkreader-oneshot --start-only  ends as soon as main is reached: what starting the
//                                   process costs before any reading (loading, initialisers)
//   apkreader-oneshot --steps file.apk
//                                   reads it step by step as ApkReader::Read does and prints
//                                   the milliseconds of each step instead of the summary:
//                                   "started S opened O entries E summary M closed C", S from
//                                   APKREADER_SPAWNED_AT (CLOCK_MONOTONIC nanoseconds, set by
//                                   the one who started it) to main, or -1 without it

#include "Ferolin.ApkReader/ApkInfoHandler.h"
#include "Ferolin.ApkReader/ApkReader.h"
#include "Ferolin.ApkReader/ArscReader.h"
#include "Ferolin.ApkReader/BinaryXmlConvert.h"
#include "Ferolin.ApkReader/Utils/ZipArchive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

using namespace Ferolin::ApkReader;

void line(QByteArray& out, const char* key, const QString& value)
{
    out += key;
    out += ": '";
    out += value.toUtf8();
    out += "'\n";
}

QByteArray summary(const ApkInfo& info)
{
    QByteArray out;
    out += "package: name='" + info.PackageName.toUtf8() + "' versionCode='" + info.VersionCode.toUtf8()
        + "' versionName='" + info.VersionName.toUtf8() + "'\n";
    line(out, "sdkVersion", info.MinSdkVersion);
    line(out, "targetSdkVersion", info.TargetSdkVersion);
    for (const QString& permission : info.Permissions)
        line(out, "uses-permission", permission);
    line(out, "application-label", info.Label);
    for (auto it = info.Labels.cbegin(); it != info.Labels.cend(); ++it)
        line(out, ("application-label-" + it.key().toUtf8()).constData(), it.value());
    for (auto it = info.Icons.cbegin(); it != info.Icons.cend(); ++it)
        line(out, ("application-icon-" + it.key().toUtf8()).constData(), it.value());
    line(out, "application-icon", info.Icon);
    line(out, "launchable-activity", info.LaunchableActivity);
    line(out, "locales", info.Locales.join(QLatin1String("' '")));
    line(out, "densities", info.Densities.join(QLatin1String("' '")));
    QStringList abis(info.SupportedAbis.cbegin(), info.SupportedAbis.cend());
    abis.sort();
    line(out, "native-code", abis.join(QLatin1String("' '")));
    return out;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Where the time of a whole process goes. steady_clock is CLOCK_MONOTONIC on Linux, the
// clock APKREADER_SPAWNED_AT is read from.
int printSteps(const QString& file)
{
    const auto entered = std::chrono::steady_clock::now();
    const char* spawnedAt = std::getenv("APKREADER_SPAWNED_AT");
    const double started = spawnedAt
        ? std::chrono::duration<double, std::milli>(entered.time_since_epoch()).count() - std::strtod(spawnedAt, nullptr) / 1e6
        : -1;
    double opened = 0, entries = 0, summary = 0;
    auto at = entered;
    {
        Utils::ZipArchive archive = Utils::ZipArchive::OpenFile(file);
        opened = msSince(at);
        at = std::chrono::steady_clock::now();
        const ApkResources resources = ApkReader::ReadResources(archive);
        entries = msSince(at);
        at = std::chrono::steady_clock::now();
        const XmlDocument manifest = BinaryXmlConvert::ToXmlDocument(resources.Get(QStringLiteral("AndroidManifest.xml")));
        ApkInfoHandler handler;
        const QSet<quint32> ids = handler.EntriesNeeded(manifest).value_or(QSet<quint32>());
        const Arsc::ArscFile table = ArscReader::ReadSelected(resources.Get(QStringLiteral("resources.arsc")), ids);
        ApkInfo info;
        handler.Execute(manifest, table, info);
        archive.CheckUnchanged();
        summary = msSince(at);
        at = std::chrono::steady_clock::now();
    }
    std::printf("started %.3f opened %.3f entries %.3f summary %.3f closed %.3f\n", started, opened, entries, summary,
                msSince(at));
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--start-only") == 0)
        return 0;
    const bool steps = argc == 3 && std::strcmp(argv[1], "--steps") == 0;
    if (argc != 2 && !steps) {
        std::fputs("usage: apkreader-oneshot file.apk | --start-only | --steps file.apk\n", stderr);
        return 2;
    }
#ifndef _WIN32
    // As the program's entry point does: without TZ, glibc reads the zone file again for
    // every ZIP entry that libzip opens.
    if (!std::getenv("TZ") || !*std::getenv("TZ"))
        setenv("TZ", ":/etc/localtime", 1);
#endif
    try {
        if (steps)
            return printSteps(QString::fromLocal8Bit(argv[2]));
        const QByteArray out = summary(ApkReader().Read(QString::fromLocal8Bit(argv[1])));
        if (std::fwrite(out.constData(), 1, size_t(out.size()), stdout) != size_t(out.size()) || std::fflush(stdout) != 0)
            return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[argc - 1], e.what());
        return 1;
    }
    return 0;
}
