// One package summary per process, the counterpart of `aapt dump badging` for timing whole
// processes: start, read one file, print, end. apkreader-bench runs it beside aapt.
//   apkreader-oneshot file.apk      prints the summary; exit 1 with the reason on failure
//   apkreader-oneshot --start-only  ends as soon as main is reached: what starting the
//                                   process costs before any reading (loading, initialisers)

#include "Ferolin.ApkReader/ApkReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

using namespace Ferolin::ApkReader;

void Line(QByteArray& out, const char* key, const QString& value)
{
    out += key;
    out += ": '";
    out += value.toUtf8();
    out += "'\n";
}

QByteArray Summary(const ApkInfo& info)
{
    QByteArray out;
    out += "package: name='" + info.PackageName.toUtf8() + "' versionCode='" + info.VersionCode.toUtf8()
        + "' versionName='" + info.VersionName.toUtf8() + "'\n";
    Line(out, "sdkVersion", info.MinSdkVersion);
    Line(out, "targetSdkVersion", info.TargetSdkVersion);
    for (const QString& permission : info.Permissions)
        Line(out, "uses-permission", permission);
    Line(out, "application-label", info.Label);
    for (auto it = info.Labels.cbegin(); it != info.Labels.cend(); ++it)
        Line(out, ("application-label-" + it.key().toUtf8()).constData(), it.value());
    for (auto it = info.Icons.cbegin(); it != info.Icons.cend(); ++it)
        Line(out, ("application-icon-" + it.key().toUtf8()).constData(), it.value());
    Line(out, "application-icon", info.Icon);
    Line(out, "launchable-activity", info.LaunchableActivity);
    Line(out, "locales", info.Locales.join(QLatin1String("' '")));
    Line(out, "densities", info.Densities.join(QLatin1String("' '")));
    QStringList abis(info.SupportedAbis.cbegin(), info.SupportedAbis.cend());
    abis.sort();
    Line(out, "native-code", abis.join(QLatin1String("' '")));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--start-only") == 0)
        return 0;
    if (argc != 2) {
        std::fputs("usage: apkreader-oneshot file.apk | --start-only\n", stderr);
        return 2;
    }
#ifndef _WIN32
    // As the program's entry point does: without TZ, glibc reads the zone file again for
    // every ZIP entry that libzip opens.
    if (!std::getenv("TZ") || !*std::getenv("TZ"))
        setenv("TZ", ":/etc/localtime", 1);
#endif
    try {
        const QByteArray out = Summary(ApkReader().Read(QString::fromLocal8Bit(argv[1])));
        if (std::fwrite(out.constData(), 1, size_t(out.size()), stdout) != size_t(out.size()) || std::fflush(stdout) != 0)
            return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
