#pragma once

#include "Ferolin.ApkReader/IApkInfoHandler.h"

namespace Ferolin::ApkReader {

// The manifest summary: package, versions, SDK levels, permissions, label and icon resolved
// through the resource table, locales, densities and the launchable activity.
class ApkInfoHandler : public IApkInfoHandler {
public:
    void Execute(const XmlDocument& manifest, const Arsc::ArscFile& resources, ApkInfo& info) override;
    // The application's label and icon references.
    std::optional<QSet<quint32>> EntriesNeeded(const XmlDocument& manifest) const override;

    // The icon to show from icon paths by density key ("default" or a decimal density):
    // the densest raster image, else the densest vector drawable, else the default entry.
    static QString ChooseIcon(const QMap<QString, QString>& icons);
};

} // namespace Ferolin::ApkReader
