#pragma once

#include "Ferolin.ApkReader/Arsc/ArscPackage.h"
#include "Ferolin.ApkReader/Res/ResStringPool.h"

#include <QList>

namespace Ferolin::ApkReader::Arsc {

// A compiled resource table: its value strings and its packages in file order.
struct ArscFile {
    Res::ResStringPool GlobalStringPool;
    QList<ArscPackage> Packages;
    quint32 TableSize = 0;
};

} // namespace Ferolin::ApkReader::Arsc
