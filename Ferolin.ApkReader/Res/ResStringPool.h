#pragma once

#include "Ferolin.ApkReader/Res/ResStringPool_header.h"
#include "Ferolin.ApkReader/Res/ResStringPool_ref.h"
#include "Ferolin.ApkReader/Res/ResStringPool_span.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Ferolin::ApkReader {
class ResReader;
}

namespace Ferolin::ApkReader::Res {

// The strings and styles of one string pool. The strings are decoded only when asked for: a
// table holds over a hundred thousand of them and a summary needs a handful. A pool read
// whole has had every string located and checked; one read for a summary only checks each
// string when it is asked for, and holds no styles. Copies share their data; safe to read
// from several threads.
class ResStringPool {
public:
    ResStringPool();

    ResStringPool_header header;
    // One list of spans per style, each up to and including its terminating span.
    QList<QList<ResStringPool_span>> styles;

    qsizetype StringCount() const { return qsizetype(m_count); }
    bool IsUtf8() const { return (header.flags & ResStringPool_header::UTF8_FLAG) != 0; }

    // The empty text for nothing; fails with "index >= N" beyond the pool.
    QString GetString(std::optional<quint32> index) const;
    QString GetString(ResStringPool_ref ref) const { return GetString(ref.index); }

private:
    friend class Ferolin::ApkReader::ResReader;

    struct Location {
        qint64 start = 0;  // offset of the text (after its lengths) in m_data
        qint64 length = 0; // in bytes
    };
    struct Cache;

    // Where string index's text lies; fails when its offset or lengths leave the string data.
    Location locate(qint64 index) const;

    QByteArray m_data;
    qint64 m_offsets = 0;    // of the string offsets in m_data
    qint64 m_count = 0;      // strings
    qint64 m_textStart = 0;  // of the string data in m_data
    qint64 m_textLength = 0; // of the string data
    bool m_utf8 = false;
    // Decoding stops at this many bytes: strings of a sound pool never overlap, so more
    // means a hostile pool whose offsets make every string reuse the same long bytes.
    qint64 m_decodeBudget = 0;
    std::shared_ptr<Cache> m_cache;
};

} // namespace Ferolin::ApkReader::Res
