/*
 * Plain result record that ApkInfoHandler and ApkReader fill in; manifest values keep their text
 * form, version codes and SDK levels included.
 */
#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Ferolin::ApkReader {

// The manifest summary of an Android package.
struct ApkInfo {
    QString PackageName;
    QString VersionName;
    QString VersionCode;
    QString MinSdkVersion;
    QString TargetSdkVersion;
    QStringList Permissions;
    QString Label;
    QMap<QString, QString> Labels;
    QString Icon;
    // Image paths keyed by decimal density, or by "default".
    QMap<QString, QString> Icons;
    QStringList Locales;
    QStringList Densities;
    QSet<QString> SupportedAbis;
    QString LaunchableActivity;
};

} // namespace Ferolin::ApkReader
