#pragma once

#include "Ferolin.ApkReader/ApkInfo.h"
#include "Ferolin.ApkReader/ApkReaderException.h"
#include "Ferolin.ApkReader/ApkResources.h"
#include "Ferolin.ApkReader/IApkInfoHandler.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class QIODevice;

namespace Ferolin::ApkReader {

namespace Utils {
class ZipArchive;
}

// Reads the summary of an Android package file. Safe to use from several threads.
class ApkReader {
public:
    ApkReader();
    virtual ~ApkReader();
    ApkReader(const ApkReader&) = delete;
    ApkReader& operator=(const ApkReader&) = delete;

    // The summary of the package file at path; throws on any failure.
    ApkInfo Read(const QString& path);
    // The summary of the package in a seekable device, which stays open.
    ApkInfo Read(QIODevice& stream);

    // The manifest and resource table bytes and the native-library folder names of the
    // archive in the device.
    static ApkResources ReadResources(QIODevice& stream);
    // The same from an open archive; from a mapped file the bytes are views of the mapping,
    // so check the archive with CheckUnchanged after using them.
    static ApkResources ReadResources(Utils::ZipArchive& archive);
    // "AndroidManifest.xml" or "resources.arsc", letters in any case.
    static bool CheckIsResources(const QString& name);

    const std::vector<std::unique_ptr<IApkInfoHandler>>& ApkInfoHandlers();

protected:
    virtual std::vector<std::unique_ptr<IApkInfoHandler>> getApkInfoHandlers() const;

private:
    ApkInfo summarise(const ApkResources& resources);

    std::mutex m_lock;
    std::vector<std::unique_ptr<IApkInfoHandler>> m_handlers;
    bool m_handlersBuilt = false;
};

} // namespace Ferolin::ApkReader
