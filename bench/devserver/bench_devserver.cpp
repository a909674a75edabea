// The development server's preparation against plain tools. A 200 MB archive shaped like
// the real one (two servers, many libraries, half of every file compressible) is served by
// the loopback back end in a process of its own; each round downloads and installs it
// with DevServerInstaller (with a digest file, so the archive is also verified), then
// fetches it with curl and unpacks it with unzip. Rounds are interleaved. Prints the
// median times, the ratio (target: within 1.5 times curl and unzip together) and how much
// the resident memory grew during the download (target: under 50 MB).
//
//   bench_devserver [ROUNDS] [ARCHIVE_MB]

#include "Ferolin.Kavendrel/Services/DevServerInstaller.h"
#include "Ferolin.Kavendrel/Utils/Console.h"
#include "Ferolin.Kavendrel/Utils/TaskWait.h"
#include "tests/support/LoopbackBackend.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using Ferolin::Kavendrel::Services::DevServerInstaller;
using Ferolin::Kavendrel::Services::DevServerPaths;
using Ferolin::Kavendrel::Utils::WaitFor;

namespace {

// Binary megabytes, the same unit the memory figures get when their KiB are divided by 1024.
constexpr qint64 MB = 1024 * 1024;

// Half noise, half text: what executables and libraries compress to, roughly.
QByteArray fileBytes(qint64 size, quint64 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The xorshift steps below would stay at zero forever if they started there; the + 1 keeps
    // even seed 0 from doing so.
    quint64 x = seed * 0x9E3779B97F4A7C15ull + 1;
    const qint64 noise = size / 2;
    for (qint64 i = 0; i < noise; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The last word is cut to what is left of the noise half, so the copy never runs past it.
        std::memcpy(bytes.data() + i, &x, std::min<qint64>(8, noise - i));
    }
    for (qint64 i = noise, line = 0; i < size; ++line) {
        const QByteArray text = "symbol_" + QByteArray::number(line % 5000) + " = 0x" + QByteArray::number(line * 17, 16) + ";\n";
        const qint64 n = std::min<qint64>(text.size(), size - i);
        std::memcpy(bytes.data() + i, text.constData(), n);
        i += n;
    }
    return bytes;
}

// Returns 0 or 1, which main passes on as the exit code of the child process. All the uncompressed
// content stays in memory until zip_close: for 200 MB, 72 libraries of 4 MB on top of the two
// servers.
int makeArchive(const QString& path, qint64 targetMb)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return 1;
    std::vector<QByteArray> keep; // libzip reads the buffers when it closes the archive
    const auto add = [&](const QString& name, qint64 size, unsigned mode) {
        // The seed is the file's position counting from 1, so no two files share their noise. A
        // QByteArray's data is on the heap, so pointers already given to libzip stay valid when
        // the vector grows.
        keep.push_back(fileBytes(size, keep.size() + 1));
        // The final 0 leaves the buffer's ownership with keep; libzip must not free it.
        zip_source_t* source = zip_source_buffer(archive, keep.back().constData(), zip_uint64_t(size), 0);
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // Zip keeps Unix modes in the upper 16 bits of the external attributes: 0100755 is 0x81ED
        // and is stored as 0x81ED0000. Without this the unpacked servers would not be marked
        // executable.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    };
    add(QStringLiteral("dev/redis-server/redis-server"), 12 * MB, 0100755);
    add(QStringLiteral("dev/Ferolin.ControlServer/Ferolin.ControlServer"), 24 * MB, 0100755);
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("dev/redis-server/conf/part%1.conf").arg(i), 8 * 1024, 0100644);
    // Each library packs to about 2.5 MB, the servers to about 21 MB.
    const qint64 libraries = std::max<qint64>(1, (targetMb - 21) * 100 / 248);
    for (qint64 i = 0; i < libraries; ++i)
        add(QStringLiteral("dev/Ferolin.ControlServer/runtimes/libpart%1.so").arg(i), 4 * MB, 0100644);
    return zip_close(archive) == 0 ? 0 : 1;
}

// Serves the archive until standard input closes; prints the port first.
int serve(const QString& path)
{
    KavendrelTest::LoopbackBackend backend;
    KavendrelTest::LoopbackBackend::Route route;
    route.BodyFile = QFile::encodeName(path).toStdString();
    route.ContentType = "application/zip";
    // The route is in place before the port is printed, so the parent cannot ask for the archive
    // too early.
    backend.SetRoute("GET", "/dev.zip", route);
    std::printf("%d\n", backend.Port());
    // Standard output is a pipe here and so fully buffered; without the flush the parent would
    // wait for the port until its 30 s ran out.
    std::fflush(stdout);
    std::string line;
    // Returns on a line or on end of input, so the server also ends if the parent exits early.
    std::getline(std::cin, line);
    return 0;
}

// The field includes its colon: for "VmRSS:" and a line "VmRSS:  1234 kB" the result is 1234. A
// field that isn't found gives -1.
qint64 statusKb(const char* field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    file.open(QIODevice::ReadOnly);
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts the peak resident size over at the current one.
void resetPeak()
{
    // The file closes on return, which flushes the write, so the peak has been reset by the time
    // the caller goes on.
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// Gives a task without a result a bool, so that WaitFor has a value to return. The task is taken
// by value and lives in this coroutine's frame while it is awaited; true says only that it ended
// without throwing.
QCoro::Task<bool> done(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// Sorts its own copy, leaving the caller's round order alone. v must hold at least one value; for
// an even count the upper middle one is taken, so {1, 2, 3, 4} gives 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from starting the process to its end, with no time limit. A crash or a nonzero exit
// code ends the whole benchmark, so a failed tool's time never enters the medians.
double runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start();
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The modes in which the program starts itself come before the plain arguments are read, since
    // "--serve" would otherwise be parsed as a number of rounds.
    if (args.size() == 3 && args[1] == QLatin1String("--make-archive"))
        return makeArchive(args[2], 200);
    if (args.size() == 4 && args[1] == QLatin1String("--make-archive"))
        return makeArchive(args[2], args[3].toLongLong());
    if (args.size() == 3 && args[1] == QLatin1String("--serve"))
        return serve(args[2]);
    const int rounds = args.size() > 1 ? args[1].toInt() : 5;
    const qint64 archiveMb = args.size() > 2 ? args[2].toLongLong() : 200;

    QTemporaryDir work;
    const QString archive = work.path() + QStringLiteral("/served.zip");
    // Made and served by other processes, so this one's memory holds only the installer's.
    if (QProcess::execute(app.applicationFilePath(), {QStringLiteral("--make-archive"), archive, QString::number(archiveMb)}) != 0)
        return 1;
    QProcess server;
    server.start(app.applicationFilePath(), {QStringLiteral("--serve"), archive});
    if (!server.waitForStarted() || !server.waitForReadyRead(30000))
        return 1;
    const QString base = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(server.readLine().trimmed());
    QFile served(archive);
    served.open(QIODevice::ReadOnly);
    const qint64 archiveSize = served.size();
    QCryptographicHash sha(QCryptographicHash::Sha256);
    // Hashing from the device reads the archive in pieces, so it is never held whole in the
    // process whose memory is measured.
    sha.addData(&served);
    const QByteArray digest = sha.result().toHex();
    Ferolin::Kavendrel::Utils::Console::SetSink([](const QString&) {});

    std::vector<double> ours, downloads, installs, curls, unzips, growth;
    for (int round = 0; round < rounds; ++round) {
        {
            // A new profile for each round makes every install a full one. The block's end deletes
            // it, so the installer's copy is gone before curl and unzip write theirs.
            QTemporaryDir profile;
            const DevServerPaths paths = DevServerPaths::Under(profile.path(), profile.path() + QStringLiteral("/quick"));
            QDir().mkpath(paths.LibraryFolder);
            QFile cdn(paths.CdnFile);
            cdn.open(QIODevice::WriteOnly);
            cdn.write(base.toUtf8() + "\n");
            cdn.close();
            QFile sum(paths.DigestFile);
            sum.open(QIODevice::WriteOnly);
            sum.write(digest + "\n");
            sum.close();
            const DevServerInstaller installer(paths);

            QElapsedTimer t;
            // The clock starts before the two small files are read, so the download time includes
            // them.
            t.start();
            const QString text = WaitFor(installer.ReadCdnAsync());
            const auto expected = WaitFor(installer.ReadDigestAsync());
            const QString address = DevServerInstaller::DownloadAddress(text, round);
            const QString file = installer.ArchivePathFor(address);
            // The order matters: current size, reset, download, then peak. With 40960 KiB before
            // and a peak of 61440 KiB the growth is 20 MB. The peak is read before the install,
            // which keeps unpacking out of the figure.
            const qint64 before = statusKb("VmRSS:");
            resetPeak();
            WaitFor(done(installer.DownloadAsync(address, file, expected)));
            const double downloaded = double(t.nsecsElapsed()) / 1e6;
            growth.push_back(double(statusKb("VmHWM:") - before) / 1024.0);
            WaitFor(done(installer.InstallAsync(file)));
            const double total = double(t.nsecsElapsed()) / 1e6;
            if (!installer.IsInstalled())
                return 1;
            ours.push_back(total);
            downloads.push_back(downloaded);
            installs.push_back(total - downloaded);
            // main never enters app.exec(), so objects released with deleteLater are deleted here;
            // otherwise they could pile up and count towards the next round's starting size.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        {
            QTemporaryDir plain;
            const QString file = plain.path() + QStringLiteral("/dev.zip");
            // With -f an HTTP error becomes a nonzero exit code, which stops the run instead of
            // timing an error page.
            curls.push_back(runTool(QStringLiteral("curl"),
                {QStringLiteral("-sSf"), QStringLiteral("-o"), file, base + QStringLiteral("/dev.zip?") + QString::number(round)}));
            // -o overwrites without asking, so unzip cannot stop at a prompt.
            unzips.push_back(runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), file,
                                                                  QStringLiteral("-d"), plain.path() + QStringLiteral("/quick")}));
        }
    }
    // The line, or the closed channel after it, ends serve's wait; the server then exits by
    // itself.
    server.write("\n");
    server.closeWriteChannel();
    server.waitForFinished();

    // A sum of medians, not the median of each round's sum: curl {1, 2, 9} and unzip {9, 3, 1}
    // give 2 + 3 = 5, while the rounds' sums have a median of 10. For the same reason the
    // installer's two parts need not add up to its total.
    const double plainTotal = median(curls) + median(unzips);
    std::printf("archive            : %.1f MB, %d rounds, medians\n", double(archiveSize) / MB, rounds);
    std::printf("installer          : %8.1f ms (download %.1f ms, unpack %.1f ms)\n", median(ours), median(downloads),
        median(installs));
    std::printf("curl + unzip       : %8.1f ms (curl %.1f ms, unzip %.1f ms)\n", plainTotal, median(curls), median(unzips));
    std::printf("ratio              : %8.2f (target <= 1.50)\n", median(ours) / plainTotal);
    std::printf("memory growth      : %8.1f MB during the download (largest %.1f MB; target < 50)\n", median(growth),
        *std::max_element(growth.begin(), growth.end()));
    return 0;
}
