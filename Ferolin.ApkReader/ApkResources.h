#pragma once

#include "Ferolin.ApkReader/Utils/ZipBytes.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

namespace Ferolin::ApkReader {

// What the archive walk keeps of a package: the bytes of its manifest and resource table
// by entry name (in any letter case) and the names of its native-library folders. Bytes
// read from a mapped package file are views of the mapping, kept alive by the resources.
struct ApkResources {
    QHash<QString, Utils::ZipBytes> Files; // keyed by the entry name in lower case
    QSet<QString> Abis;

    static QString Key(const QString& name) { return name.toLower(); }
    bool Contains(const QString& name) const { return Files.contains(Key(name)); }
    // Valid while these resources or a copy of them live: it may point into the mapping.
    QByteArray Get(const QString& name) const { return Files.value(Key(name)).Bytes(); }
    // A later entry of the same name replaces an earlier one.
    void Set(const QString& name, Utils::ZipBytes bytes) { Files.insert(Key(name), std::move(bytes)); }
};

} // namespace Ferolin::ApkReader
