#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace Ferolin::ApkReader::Utils {

// The bytes of one archive entry: its own, or a view of the mapped archive file that keeps
// the mapping alive for as long as it or a copy of it lives. Copies share.
class ZipBytes {
public:
    ZipBytes() = default;
    explicit ZipBytes(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }
    ZipBytes(QByteArrayView view, std::shared_ptr<const void> owner)
        : m_bytes(QByteArray::fromRawData(view.data(), view.size()))
        , m_owner(std::move(owner))
    {
    }

    // For readers that take a QByteArray, without a copy. A view's QByteArray points into
    // the mapping: it is valid only while this object or a copy of it lives.
    const QByteArray& Bytes() const { return m_bytes; }
    QByteArrayView View() const { return m_bytes; }
    qsizetype Size() const { return m_bytes.size(); }
    bool IsView() const { return m_owner != nullptr; }

private:
    QByteArray m_bytes;
    std::shared_ptr<const void> m_owner;
};

} // namespace Ferolin::ApkReader::Utils
