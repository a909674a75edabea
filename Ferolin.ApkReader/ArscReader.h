#pragma once

#include "Ferolin.ApkReader/Arsc/ArscFile.h"

#include <QByteArray>
#include <QSet>

#include <vector>

class QIODevice;

namespace Ferolin::ApkReader {

// Reads a compiled resource table ("resources.arsc") into its model. Every failure is an
// ApkReaderException; nothing of the model is returned then.
class ArscReader {
public:
    static Arsc::ArscFile Read(const QByteArray& data);
    // Reads the device from its current position to its end.
    static Arsc::ArscFile Read(QIODevice& stream);

    // The table as far as a summary needs it: every package, pool layout and type chunk
    // with its configuration, but of the entries only those with the given identifiers. A
    // type chunk's entries are read in order up to the last one kept, and no further; each
    // string of a pool is checked only when it is asked for, and styles are passed over. So
    // damage in what is left unread goes unnoticed here, where Read would fail on it.
    static Arsc::ArscFile ReadSelected(const QByteArray& data, const QSet<quint32>& ids);

private:
    // wanted: the identifiers of the entries to keep, in increasing order; nothing for the
    // whole table.
    static Arsc::ArscFile readTable(const QByteArray& data, const std::vector<quint32>* wanted);
};

} // namespace Ferolin::ApkReader
