#pragma once

#include "Ferolin.ApkReader/Arsc/ArscFile.h"

#include <QByteArray>

class QIODevice;

namespace Ferolin::ApkReader {

// Reads a compiled resource table ("resources.arsc") into its model. Every failure is an
// ApkReaderException; nothing of the model is returned then.
class ArscReader {
public:
    static Arsc::ArscFile Read(const QByteArray& data);
    // Reads the device from its current position to its end.
    static Arsc::ArscFile Read(QIODevice& stream);
};

} // namespace Ferolin::ApkReader
