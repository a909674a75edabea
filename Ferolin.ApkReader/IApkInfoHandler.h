#pragma once

#include "Ferolin.ApkReader/ApkInfo.h"
#include "Ferolin.ApkReader/Arsc/ArscFile.h"
#include "Ferolin.ApkReader/XmlDocument.h"

#include <QSet>

#include <optional>

namespace Ferolin::ApkReader {

// Fills part of a package summary from its manifest and resource table.
class IApkInfoHandler {
public:
    virtual ~IApkInfoHandler() = default;
    virtual void Execute(const XmlDocument& manifest, const Arsc::ArscFile& resources, ApkInfo& info) = 0;

    // The resource identifiers whose entries Execute looks up in the table, read from the
    // manifest beforehand. When every handler names them, the package reader reads only
    // those entries (ArscReader::ReadSelected) instead of the whole table; nothing, the
    // default, asks for the whole table. Never fails: Execute reports a broken manifest.
    virtual std::optional<QSet<quint32>> EntriesNeeded(const XmlDocument& manifest) const
    {
        Q_UNUSED(manifest);
        return std::nullopt;
    }
};

} // namespace Ferolin::ApkReader
