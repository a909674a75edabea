#include "Ferolin.ApkReader/ApkReader.h"

#include "Ferolin.ApkReader/ApkInfoHandler.h"
#include "Ferolin.ApkReader/ArscReader.h"
#include "Ferolin.ApkReader/BinaryXmlConvert.h"
#include "Ferolin.ApkReader/Utils/ZipArchive.h"

namespace Ferolin::ApkReader {

namespace {

const QString kManifest = QStringLiteral("AndroidManifest.xml");
const QString kResources = QStringLiteral("resources.arsc");

} // namespace

ApkReader::ApkReader() = default;
ApkReader::~ApkReader() = default;

ApkInfo ApkReader::Read(const QString& path)
{
    Utils::ZipArchive archive = Utils::ZipArchive::OpenFile(path);
    return Summarise(ReadResources(archive));
}

ApkInfo ApkReader::Read(QIODevice& stream)
{
    return Summarise(ReadResources(stream));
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
        const QString name = archive.EntryName(i);
        if (CheckIsResources(name)) {
            resources.Set(name, archive.Read(i));
        } else if (name.startsWith(QLatin1String("lib/"))) {
            const QString rest = name.mid(4);
            const qsizetype slash = rest.indexOf(QLatin1Char('/'));
            if (slash > 0)
                resources.Abis.insert(rest.left(slash));
        }
    }
    return resources;
}

bool ApkReader::CheckIsResources(const QString& name)
{
    return name.compare(kManifest, Qt::CaseInsensitive) == 0 || name.compare(kResources, Qt::CaseInsensitive) == 0;
}

const std::vector<std::unique_ptr<IApkInfoHandler>>& ApkReader::ApkInfoHandlers()
{
    std::lock_guard guard(m_lock);
    if (!m_handlersBuilt) {
        m_handlers = GetApkInfoHandlers();
        m_handlersBuilt = true;
    }
    return m_handlers;
}

std::vector<std::unique_ptr<IApkInfoHandler>> ApkReader::GetApkInfoHandlers() const
{
    std::vector<std::unique_ptr<IApkInfoHandler>> handlers;
    handlers.push_back(std::make_unique<ApkInfoHandler>());
    return handlers;
}

ApkInfo ApkReader::Summarise(const ApkResources& resources)
{
    if (!resources.Contains(kManifest))
        throw ApkReaderException(QStringLiteral("can not find 'AndroidManifest.xml' in apk file."));
    if (!resources.Contains(kResources))
        throw ApkReaderException(QStringLiteral("can not find 'resources.arsc' in apk file."));

    const XmlDocument manifest = BinaryXmlConvert::ToXmlDocument(resources.Get(kManifest));
    const Arsc::ArscFile table = ArscReader::Read(resources.Get(kResources));

    ApkInfo info;
    for (const auto& handler : ApkInfoHandlers())
        handler->Execute(manifest, table, info);
    for (const QString& abi : resources.Abis)
        info.SupportedAbis.insert(abi);
    return info;
}

} // namespace Ferolin::ApkReader
