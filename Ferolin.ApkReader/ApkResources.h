#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

namespace Ferolin::ApkReader {

// What the archive walk keeps of a package: the bytes of its manifest and resource table
// by entry name (in any letter case) and the names of its native-library folders.
struct ApkResources {
    QHash<QString, QByteArray> Files; // keyed by the entry name in lower case
    QSet<QString> Abis;

    static QString Key(const QString& name) { return name.toLower(); }
    bool Contains(const QString& name) const { return Files.contains(Key(name)); }
    QByteArray Get(const QString& name) const { return Files.value(Key(name)); }
    // A later entry of the same name replaces an earlier one.
    void Set(const QString& name, const QByteArray& bytes) { Files.insert(Key(name), bytes); }
};

} // namespace Ferolin::ApkReader
