#pragma once

#include "Ferolin.ApkReader/Arsc/ArscTable.h"
#include "Ferolin.ApkReader/Res/ResStringPool.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace Ferolin::ApkReader::Arsc {

struct ArscPackage {
    QString Name; // without trailing NUL characters
    quint32 Id = 0;
    Res::ResStringPool TypeStrings;
    Res::ResStringPool KeyStrings;
    // The flags of the last RES_TABLE_TYPE_SPEC chunk read in the package; nothing before it.
    std::optional<std::vector<quint32>> TypeSpecFlags;
    QList<ArscTable> Tables;
};

} // namespace Ferolin::ApkReader::Arsc
