#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace Ferolin::ApkReader {

// The public resource names of the Android framework by identifier (0x01010003 is "name"),
// from Values/public.xml. Compiled documents may strip attribute names from their string
// pool; their resource map still names them by identifier.
class PublicValuesReader {
public:
    struct Entry {
        quint32 Id;
        quint32 NameStart; // where the name begins in the table's text
        quint32 NameSize;
        QStringView Name() const;
    };

    // The whole table, sorted by identifier, one name each. The build makes it from
    // Values/public.xml (a broken table fails the build), so nothing is read at run time.
    static std::span<const Entry> Values();

    // The public name of an identifier; nothing when the framework has none. The text
    // refers to the table and copies nothing.
    static std::optional<QString> Find(quint32 id);
};

} // namespace Ferolin::ApkReader
