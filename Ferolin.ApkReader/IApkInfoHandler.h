#pragma once

#include "Ferolin.ApkReader/ApkInfo.h"
#include "Ferolin.ApkReader/Arsc/ArscFile.h"
#include "Ferolin.ApkReader/XmlDocument.h"

namespace Ferolin::ApkReader {

// Fills part of a package summary from its manifest and resource table.
class IApkInfoHandler {
public:
    virtual ~IApkInfoHandler() = default;
    virtual void Execute(const XmlDocument& manifest, const Arsc::ArscFile& resources, ApkInfo& info) = 0;
};

} // namespace Ferolin::ApkReader
