#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

namespace Ferolin::ApkReader::Res {

// The configuration (locale, density, screen, version ...) that a table of entries is for.
// Which groups of fields hold data depends on the size the reader was given.
struct ResTable_config {
    quint32 size = 0;
    quint16 mcc = 0;
    quint16 mnc = 0;
    std::array<char16_t, 2> language{};
    std::array<char16_t, 2> country{};
    quint8 orientation = 0;
    quint8 touchscreen = 0;
    quint16 density = 0;
    quint8 keyboard = 0;
    quint8 navigation = 0;
    quint8 inputFlags = 0;
    quint8 inputPad0 = 0;
    quint16 screenWidth = 0;
    quint16 screenHeight = 0;
    quint16 sdkVersion = 0;
    quint16 minorVersion = 0;

    quint8 screenLayout = 0;
    quint8 uiMode = 0;
    quint16 smallestScreenWidthDp = 0;

    quint16 screenWidthDp = 0;
    quint16 screenHeightDp = 0;

    std::array<char16_t, 4> localeScript{};
    std::array<char16_t, 8> localeVariant{};

    quint8 screenLayout2 = 0;
    quint8 colorMode = 0;
    quint16 screenConfigPad2 = 0;

    // Language and country joined by "-" ("en-US", "zh"), or the empty text. The packed
    // three-letter form is not decoded: its two bytes are taken as characters.
    QString GetLocal() const;
};

} // namespace Ferolin::ApkReader::Res
