/*
 * Opens a package archive, picks out the manifest, the resource table and the native-library
 * folder names, and has the handlers turn them into an ApkInfo. Both Read overloads go through
 * ReadResources and summarise; the path overload also checks that the mapped file did not change
 * while its views were in use. In summarise the manifest is decoded first, because the handlers
 * use it to say which table entries they need before the table is read. The handler list is built
 * once under the lock and shared by later calls.
 */
#include "Ferolin.ApkReader/ApkReader.h"

#include "Ferolin.ApkReader/ApkInfoHandler.h"
#include "Ferolin.ApkReader/ArscReader.h"
#include "Ferolin.ApkReader/BinaryXmlConvert.h"
#include "Ferolin.ApkReader/Utils/ZipArchive.h"

#include <algorithm>

namespace Ferolin::ApkReader {

namespace {

const QString Manifest = QStringLiteral("AndroidManifest.xml");
const QString Resources = QStringLiteral("resources.arsc");

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// CheckIsResources on a UTF-8 name without making text of every name in the archive: ASCII
// letters compare the same either way, and other names take the general comparison.
bool isResourcesName(QByteArrayView name)
{
    if (!isAscii(name))
        return ApkReader::CheckIsResources(QString::fromUtf8(name));
    const auto equal = [&](QLatin1StringView other) {
        // The sizes must agree first, since the comparison covers only the length of name: "res"
        // would otherwise match "resources.arsc".
        return name.size() == other.size() && qstrnicmp(name.data(), other.data(), name.size()) == 0;
    };
    return equal(QLatin1StringView("AndroidManifest.xml")) || equal(QLatin1StringView("resources.arsc"));
}

} // namespace

ApkReader::ApkReader() = default;
ApkReader::~ApkReader() = default;

ApkInfo ApkReader::Read(const QString& path)
{
    // Opened outside the try block so that the handler below can still use the archive.
    Utils::ZipArchive archive = Utils::ZipArchive::OpenFile(path);
    try {
        ApkInfo info = summarise(ReadResources(archive));
        // The summary read views of the mapped file, which someone may have written to meanwhile.
        archive.CheckUnchanged();
        return info;
    } catch (const ApkReaderException&) {
        // If this throws, its exception replaces the parsing error; otherwise the original one is
        // rethrown.
        archive.CheckUnchanged(); // a file changed under the reader explains its failure
        throw;
    }
}

ApkInfo ApkReader::Read(QIODevice& stream)
{
    return summarise(ReadResources(stream));
}

ApkResources ApkReader::ReadResources(QIODevice& stream)
{
    Utils::ZipArchive archive = Utils::ZipArchive::OpenDevice(stream);
    return ReadResources(archive);
}

ApkResources ApkReader::ReadResources(Utils::ZipArchive& archive)
{
    ApkResources resources;
    const qint64 count = archive.EntryCount();
    for (qint64 i = 0; i < count; ++i) {
        const QByteArrayView name = archive.EntryNameUtf8(i);
        if (isResourcesName(name)) {
            resources.Set(QString::fromUtf8(name), archive.ReadView(i));
        } else if (name.startsWith("lib/")) {
            // "lib/arm64-v8a/libmain.so" yields "arm64-v8a". A file directly under lib has no
            // further slash and an empty folder name puts the slash at 0, so both are ignored.
            const QByteArrayView rest = name.sliced(4);
            const qsizetype slash = rest.indexOf('/');
            if (slash > 0)
                resources.Abis.insert(QString::fromUtf8(rest.first(slash)));
        }
    }
    return resources;
}

bool ApkReader::CheckIsResources(const QString& name)
{
    return name.compare(Manifest, Qt::CaseInsensitive) == 0 || name.compare(Resources, Qt::CaseInsensitive) == 0;
}

const std::vector<std::unique_ptr<IApkInfoHandler>>& ApkReader::ApkInfoHandlers()
{
    // Built on first use because a constructor would not reach a derived class's override. The
    // returned reference outlives the lock, which holds only while the list is never changed after
    // this.
    std::lock_guard guard(m_lock);
    if (!m_handlersBuilt) {
        m_handlers = getApkInfoHandlers();
        m_handlersBuilt = true;
    }
    return m_handlers;
}

std::vector<std::unique_ptr<IApkInfoHandler>> ApkReader::getApkInfoHandlers() const
{
    std::vector<std::unique_ptr<IApkInfoHandler>> handlers;
    handlers.push_back(std::make_unique<ApkInfoHandler>());
    return handlers;
}

ApkInfo ApkReader::summarise(const ApkResources& resources)
{
    if (!resources.Contains(Manifest))
        throw ApkReaderException(QStringLiteral("can not find 'AndroidManifest.xml' in apk file."));
    if (!resources.Contains(Resources))
        throw ApkReaderException(QStringLiteral("can not find 'resources.arsc' in apk file."));

    const XmlDocument manifest = BinaryXmlConvert::ToXmlDocument(resources.Get(Manifest));
    const auto& handlers = ApkInfoHandlers();
    // A table holds hundreds of thousands of entries and a summary looks up a few of them.
    std::optional<QSet<quint32>> needed = QSet<quint32>();
    for (const auto& handler : handlers) {
        const auto ids = handler->EntriesNeeded(manifest);
        // One handler without a fixed set is enough to require the whole table, so the identifiers
        // gathered so far are discarded.
        if (!ids) {
            needed.reset();
            break;
        }
        needed->unite(*ids);
    }
    const QByteArray tableBytes = resources.Get(Resources);
    const Arsc::ArscFile table = needed ? ArscReader::ReadSelected(tableBytes, *needed) : ArscReader::Read(tableBytes);

    ApkInfo info;
    for (const auto& handler : handlers)
        handler->Execute(manifest, table, info);
    // Added last, from the archive's folder names rather than the manifest or table.
    for (const QString& abi : resources.Abis)
        info.SupportedAbis.insert(abi);
    return info;
}

} // namespace Ferolin::ApkReader
