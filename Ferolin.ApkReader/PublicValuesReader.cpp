#include "Ferolin.ApkReader/PublicValuesReader.h"

#include <algorithm>

namespace Ferolin::ApkReader {

// Values() and Entry::Name() are generated from Values/public.xml by the build (Values/CMakeLists.txt).

std::optional<QString> PublicValuesReader::Find(quint32 id)
{
    const auto values = Values();
    const auto found = std::lower_bound(values.begin(), values.end(), id,
                                        [](const Entry& entry, quint32 wanted) { return entry.Id < wanted; });
    if (found == values.end() || found->Id != id)
        return std::nullopt;
    const QStringView name = found->Name();
    return QString::fromRawData(name.data(), name.size());
}

} // namespace Ferolin::ApkReader
