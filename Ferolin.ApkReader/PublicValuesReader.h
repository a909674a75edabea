#pragma once

#include <QHash>
#include <QString>

namespace Ferolin::ApkReader {

// The public resource names of the Android framework by identifier (0x01010003 is "name"),
// from the embedded Values/public.xml. Compiled documents may strip attribute names from
// their string pool; their resource map still names them by identifier.
class PublicValuesReader {
public:
    // Built on first use, once for the process; fails when the embedded table is missing
    // or broken.
    static const QHash<quint32, QString>& Values();
};

} // namespace Ferolin::ApkReader
