// libFuzzer target for the package reader: the first byte chooses what the rest is fed to
// (a string pool read whole or for a summary, a resource table read whole and selectively,
// a compiled XML document or a whole package). Every
// input must end in a result or an exception; a crash, a leak, undefined behaviour or a
// hang is a fault. Built by build.sh, never by CI.

#include "Ferolin.ApkReader/ApkInfoHandler.h"
#include "Ferolin.ApkReader/ApkReader.h"
#include "Ferolin.ApkReader/ArscReader.h"
#include "Ferolin.ApkReader/BinaryXmlConvert.h"
#include "Ferolin.ApkReader/ResReader.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <cstdint>

using namespace Ferolin::ApkReader;

namespace {

void pool(const QByteArray& bytes, bool whole)
{
    ResReader reader(bytes);
    const auto header = reader.ReadResChunk_header();
    const auto pool = reader.ReadResStringPool(reader.ReadResStringPool_header(header), whole);
    for (qsizetype i = 0; i < std::min<qsizetype>(pool.StringCount(), 2000); ++i) {
        try {
            pool.GetString(quint32(i));
        } catch (const std::exception&) {
            if (whole)
                throw;
        }
    }
}

// A manifest that asks for the identifier as label and icon.
XmlDocument manifestFor(std::optional<quint32> id)
{
    XmlDocument manifest;
    const XmlElement root = manifest.AppendElement(std::nullopt, {}, QStringLiteral("manifest"), {});
    const XmlElement application = manifest.AppendElement(root, {}, QStringLiteral("application"), {});
    if (id) {
        const QString ref = QStringLiteral("@%1").arg(*id, 8, 16, QLatin1Char('0'));
        manifest.AppendAttribute(application, {{}, QStringLiteral("label"), {}, ref});
        manifest.AppendAttribute(application, {{}, QStringLiteral("icon"), {}, ref});
    }
    return manifest;
}

void table(const QByteArray& bytes)
{
    // The identifier of the first entry of the first table when the whole read succeeds,
    // else one taken from the input's last bytes, so that the selective read is steered too.
    std::optional<quint32> id;
    if (bytes.size() >= 4)
        id = qFromLittleEndian<quint32>(bytes.constData() + bytes.size() - 4);
    try {
        const Arsc::ArscFile table = ArscReader::Read(bytes);
        if (!table.Packages.isEmpty() && !table.Packages[0].Tables.isEmpty() && !table.Packages[0].Tables[0].Entries.isEmpty())
            id = table.Packages[0].Tables[0].Entries.begin()->first;
        ApkInfo info;
        ApkInfoHandler().Execute(manifestFor(id), table, info);
    } catch (const std::exception&) {
    }
    const XmlDocument manifest = manifestFor(id);
    ApkInfoHandler handler;
    const Arsc::ArscFile selected = ArscReader::ReadSelected(bytes, handler.EntriesNeeded(manifest).value_or(QSet<quint32>()));
    ApkInfo info;
    handler.Execute(manifest, selected, info);
}

void xml(const QByteArray& bytes)
{
    const XmlDocument document = BinaryXmlConvert::ToXmlDocument(bytes);
    document.ToString();
    ApkInfo info;
    ApkInfoHandler().Execute(document, Arsc::ArscFile{}, info);
}

void package(const QByteArray& bytes)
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
        switch (data[0] % 5) {
        case 0: pool(bytes, true); break;
        case 1: table(bytes); break;
        case 2: xml(bytes); break;
        case 3: package(bytes); break;
        default: pool(bytes, false); break;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
