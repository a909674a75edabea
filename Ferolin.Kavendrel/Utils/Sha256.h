#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace Ferolin::Kavendrel::Utils {

// SHA-256 over data given piece by piece. Through OpenSSL where the build has it: with
// the processor's SHA instructions it is about ten times faster than Qt's own, which
// decides how long checking an archive of hundreds of megabytes takes.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void AddData(QByteArrayView data);
    // The 32 bytes of the digest of everything added.
    QByteArray Result();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Ferolin::Kavendrel::Utils
