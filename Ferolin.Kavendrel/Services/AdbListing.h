#pragma once

#include "Ferolin.Kavendrel/Services/AdbDeviceInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the bridge prints, read into values. Plain functions of the text alone: the deployer
// runs the commands, these read their output.
namespace Ferolin::Kavendrel::Services::AdbListing {

// The value after key (letter case ignored) up to the next white space, trimmed; nothing
// when the key is missing or its value empty.
std::optional<QString> TryExtractField(const QString& line, const QString& key);

// The Wi-Fi MAC address in an "ip addr" listing, as written there; empty when none.
QString ParseMacAddress(const QString& text);

// The headsets of a "devices -l" listing in their order, each with its serial and model
// name; the MAC address is left empty (each headset is asked for its own). Only rows in the
// state "device" count, and no line that mentions "unauthorized" or "offline"; the
// bridge's notices, its heading and any other line that is not a row are skipped. The
// model is the row's "model:", else "device:", else "product:", else the serial, with
// underscores as blanks.
QList<AdbDeviceInfo> ParseDevices(const QString& listing);

// The package names of a "pm list packages -f" listing, each once, in listing order.
QStringList ParsePackageNames(const QString& listing);

// The version of a "dumpsys package" text: its versionName, else its versionCode, else
// "unknown".
QString ParsePackageVersion(const QString& dump);

} // namespace Ferolin::Kavendrel::Services::AdbListing
