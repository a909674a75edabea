// libFuzzer target for the package reader: the first byte chooses what the rest is fed to
// (a string pool, a resource table, a compiled XML document or a whole package). Every
// input must end in a result or an exception; a crash, a leak, undefined behaviour or a
// hang is a fault. Built by build.sh, never by CI.

#include "Ferolin.ApkReader/ApkInfoHandler.h"
#include "Ferolin.ApkReader/ApkReader.h"
#include "Ferolin.ApkReader/ArscReader.h"
#include "Ferolin.ApkReader/BinaryXmlConvert.h"
#include "Ferolin.ApkReader/ResReader.h"

#include <QBuffer>

#include <algorithm>
#include <cstdint>

using namespace Ferolin::ApkReader;

namespace {

void Pool(const QByteArray& bytes)
{
    ResReader reader(bytes);
    const auto header = reader.ReadResChunk_header();
    const auto pool = reader.ReadResStringPool(reader.ReadResStringPool_header(header));
    for (qsizetype i = 0; i < std::min<qsizetype>(pool.StringCount(), 2000); ++i)
        pool.GetString(quint32(i));
}

void Table(const QByteArray& bytes)
{
    const Arsc::ArscFile table = ArscReader::Read(bytes);
    // A manifest that asks for every identifier of the first table as label and icon.
    XmlDocument manifest;
    const XmlElement root = manifest.AppendElement(std::nullopt, {}, QStringLiteral("manifest"), {});
    const XmlElement application = manifest.AppendElement(root, {}, QStringLiteral("application"), {});
    if (!table.Packages.isEmpty() && !table.Packages[0].Tables.isEmpty() && !table.Packages[0].Tables[0].Entries.isEmpty()) {
        const quint32 id = table.Packages[0].Tables[0].Entries.begin()->first;
        const QString ref = QStringLiteral("@%1").arg(id, 8, 16, QLatin1Char('0'));
        manifest.AppendAttribute(application, {{}, QStringLiteral("label"), {}, ref});
        manifest.AppendAttribute(application, {{}, QStringLiteral("icon"), {}, ref});
    }
    ApkInfo info;
    ApkInfoHandler().Execute(manifest, table, info);
}

void Xml(const QByteArray& bytes)
{
    const XmlDocument document = BinaryXmlConvert::ToXmlDocument(bytes);
    document.ToString();
    ApkInfo info;
    ApkInfoHandler().Execute(document, Arsc::ArscFile{}, info);
}

void Package(const QByteArray& bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    ApkReader().Read(device);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        switch (data[0] % 4) {
        case 0: Pool(bytes); break;
        case 1: Table(bytes); break;
        case 2: Xml(bytes); break;
        default: Package(bytes); break;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
