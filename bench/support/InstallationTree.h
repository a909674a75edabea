#pragma once

// What the benchmarks of the installation folder share: the folder tree, the burst of
// changes written into it, and the small helpers of a timing program.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace KavendrelBench {

struct Tree {
    QStringList folders;
    QStringList files;
};

// Ten top folders holding the rest, files spread evenly over all of them.
inline Tree MakeTree(const QString& root, int folderCount, int fileCount)
{
    Tree tree;
    const int top = std::min(10, folderCount);
    for (int i = 0; i < folderCount; ++i) {
        const QString folder = i < top ? QStringLiteral("%1/d%2").arg(root).arg(i)
                                       : QStringLiteral("%1/d%2/s%3").arg(root).arg(i % top).arg(i);
        QDir().mkpath(folder);
        tree.folders << folder;
    }
    for (int i = 0; i < fileCount; ++i) {
        const QString file = QStringLiteral("%1/f%2.bin").arg(tree.folders.at(i % folderCount)).arg(i);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write("0") != 1) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            std::exit(1);
        }
        tree.files << file;
    }
    return tree;
}

// count of the tree's files, spread evenly over all of them, as the writers take them.
inline std::vector<QByteArray> BurstFiles(const Tree& tree, int count)
{
    std::vector<QByteArray> files;
    const int step = std::max(1, static_cast<int>(tree.files.size()) / std::max(1, count));
    for (int i = 0; i < count; ++i)
        files.push_back(QFile::encodeName(tree.files.at(i * step)));
    return files;
}

// One write per file, so the system reports one change per file.
inline void WriteBurst(const std::vector<QByteArray>& files)
{
    for (const QByteArray& file : files) {
        const int fd = open(file.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || write(fd, "x", 1) != 1)
            std::abort();
        close(fd);
    }
}

inline double Ms(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline std::size_t HeapInUse() { return mallinfo2().uordblks; }

inline int Option(const QStringList& args, const char* name, int fallback)
{
    const int at = args.indexOf(QString::fromLatin1(name));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

} // namespace KavendrelBench
