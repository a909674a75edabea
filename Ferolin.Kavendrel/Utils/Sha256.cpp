/*
 * Computes a SHA-256 digest piece by piece, the build choosing what Impl holds: an OpenSSL context
 * or Qt's hash. Under OpenSSL, Result finalizes the context, which then takes no more data, so use
 * one object per digest.
 */
#include "Ferolin.Kavendrel/Utils/Sha256.h"

#ifdef KAVENDREL_HAVE_OPENSSL
#include <openssl/evp.h>

#include <stdexcept>
#else
#include <QCryptographicHash>
#endif

namespace Ferolin::Kavendrel::Utils {

#ifdef KAVENDREL_HAVE_OPENSSL

struct Sha256::Impl {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Impl() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256()
    : d(std::make_unique<Impl>())
{
    if (!d->context || EVP_DigestInit_ex(d->context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available.");
}

void Sha256::AddData(QByteArrayView data)
{
    EVP_DigestUpdate(d->context, data.data(), static_cast<std::size_t>(data.size()));
}

QByteArray Sha256::Result()
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    EVP_DigestFinal_ex(d->context, reinterpret_cast<unsigned char*>(digest.data()), &size);
    // The buffer has room for OpenSSL's largest digest; size comes back as 32 here.
    digest.resize(size);
    return digest;
}

#else

struct Sha256::Impl {
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

Sha256::Sha256()
    : d(std::make_unique<Impl>())
{
}

void Sha256::AddData(QByteArrayView data) { d->hash.addData(data); }

QByteArray Sha256::Result() { return d->hash.result(); }

#endif

// Defined where Impl is complete, since unique_ptr cannot delete an incomplete type.
Sha256::~Sha256() = default;

} // namespace Ferolin::Kavendrel::Utils
