/*
 * Computes the CRC-32 of a buffer by one of two routes that give the same value. Compute inverts
 * the previous CRC into a register, folds the part that is a multiple of 16 bytes when the
 * processor allows it, and leaves the tail to the table loop. The register passes between the two
 * routes uninverted, and the last step inverts it into the finished CRC. Combine works on finished
 * CRCs alone, multiplying by powers of x without seeing data.
 */
#include "Ferolin.ApkReader/Utils/Crc32.h"

#include <array>

#if defined(__x86_64__) || defined(_M_X64)
#define FEROLIN_CRC32_CLMUL 1
#include <immintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#define FEROLIN_TARGET_CLMUL
#else
#define FEROLIN_TARGET_CLMUL __attribute__((target("pclmul,sse4.1")))
#endif
#endif

namespace Ferolin::ApkReader::Utils {

namespace {

using Tables = std::array<std::array<quint32, 256>, 8>;

constexpr Tables makeTables()
{
    // t[0][i] is the register after the single byte i, and t[s][i] the same byte followed by s
    // zero bytes. For i = 0x80, seven shifts bring the bit down to 1 and the eighth gives
    // 0xEDB88320.
    Tables t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (quint32 i = 0; i < 256; ++i) {
        for (int s = 1; s < 8; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
    return t;
}

constexpr Tables SliceTables = makeTables();

// Works on the inverted register, as the folding does.
quint32 portable(const uchar* p, qsizetype n, quint32 reg)
{
    // Eight bytes per round, one lookup each. The first byte still has seven behind it, so it uses
    // table 7, and the last uses table 0. Assembling the words byte by byte keeps the result free
    // of the machine's byte order and of alignment.
    while (n >= 8) {
        const quint32 lo = reg ^ (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        const quint32 hi = quint32(p[4]) | quint32(p[5]) << 8 | quint32(p[6]) << 16 | quint32(p[7]) << 24;
        reg = SliceTables[7][lo & 0xFF] ^ SliceTables[6][(lo >> 8) & 0xFF] ^ SliceTables[5][(lo >> 16) & 0xFF]
            ^ SliceTables[4][lo >> 24] ^ SliceTables[3][hi & 0xFF] ^ SliceTables[2][(hi >> 8) & 0xFF]
            ^ SliceTables[1][(hi >> 16) & 0xFF] ^ SliceTables[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        reg = SliceTables[0][(reg ^ *p++) & 0xFF] ^ (reg >> 8);
    return reg;
}

#ifdef FEROLIN_CRC32_CLMUL

bool hasClmul()
{
#if defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuid(info, 1);
    // CPUID leaf 1 reports carry-less multiplication in ECX bit 1 and SSE4.1 in bit 19; folded()
    // needs both.
    return (info[2] & (1 << 1)) && (info[2] & (1 << 19));
#else
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif
}

// Moves acc 16 bytes ahead onto next: each 64-bit half of acc is multiplied by its own half of k
// (0x00 takes the low halves, 0x11 the high ones) and both products are added to next by XOR.
FEROLIN_TARGET_CLMUL inline __m128i fold16(__m128i acc, __m128i next, __m128i k)
{
    const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, next), lo);
}

// Folding by carry-less multiplication over n bytes, n a multiple of 16 and at least 64;
// the constants are the reflected CRC-32 folding and Barrett constants.
FEROLIN_TARGET_CLMUL quint32 folded(const uchar* p, qsizetype n, quint32 reg)
{
    alignas(16) static const quint64 k1k2[] = {0x0154442bd4ull, 0x01c6e41596ull};
    alignas(16) static const quint64 k3k4[] = {0x01751997d0ull, 0x00ccaa009eull};
    alignas(16) static const quint64 k5k0[] = {0x0163cd6124ull, 0x0000000000ull};
    alignas(16) static const quint64 poly[] = {0x01db710641ull, 0x01f7011641ull};

    // Unaligned loads, since p may have any alignment.
    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30));
    // The running register goes into the first four bytes, which is how a CRC carries on from
    // earlier data.
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(reg)));
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    p += 64;
    n -= 64;

    while (n >= 64) {
        // The low products are taken first because x1 to x4 are overwritten by the high ones just
        // below.
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        const __m128i x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        const __m128i x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
        const __m128i x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
        x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
        x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00)));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10)));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20)));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30)));
        p += 64;
        n -= 64;
    }

    // The four lanes become one, in data order, and then the remaining 16-byte blocks are folded
    // in singly. Bytes beyond a multiple of 16 would be left out, hence the condition on n.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = fold16(x1, x2, x0);
    x1 = fold16(x1, x3, x0);
    x1 = fold16(x1, x4, x0);
    while (n >= 16) {
        x1 = fold16(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), x0);
        p += 16;
        n -= 16;
    }

    // 128 bits to 64, then Barrett reduction to 32.
    __m128i x2b = _mm_clmulepi64_si128(x1, x0, 0x10);
    const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2b);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2b = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2b = _mm_and_si128(x1, mask);
    x2b = _mm_clmulepi64_si128(x2b, x0, 0x10);
    x2b = _mm_and_si128(x2b, mask);
    x2b = _mm_clmulepi64_si128(x2b, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    // The reduced register ends up in the second 32-bit lane, still inverted.
    return quint32(_mm_extract_epi32(x1, 1));
}

// Set during start-up. A Compute that runs before that sees false and takes the table loop, with
// the same result.
const bool HasClmul = hasClmul();

#endif

// Multiplication of two polynomials modulo the CRC polynomial, in the reflected bit order
// of the register (x^0 in the top bit).
constexpr quint32 multiplyModP(quint32 a, quint32 b)
{
    quint32 product = 0;
    // Goes through the terms of a from x^0 downwards while b is multiplied by x each round; a term
    // that leaves at the low end is reduced by the polynomial. With a = 1u << 31 the product is b
    // itself.
    for (quint32 bit = 1u << 31; bit != 0; bit >>= 1) {
        if (a & bit)
            product ^= b;
        b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
    }
    return product;
}

// x^(2^k) modulo the CRC polynomial for every k.
constexpr std::array<quint32, 64> makePowers()
{
    std::array<quint32, 64> powers{};
    quint32 p = 1u << 30; // x^1
    for (auto& power : powers) {
        power = p;
        // Squaring doubles the exponent, giving x^1, x^2, x^4 and so on; Powers[3] is x^8, the
        // shift for one byte.
        p = multiplyModP(p, p);
    }
    return powers;
}

constexpr std::array<quint32, 64> Powers = makePowers();

} // namespace

quint32 Crc32::Combine(quint32 first, quint32 second, qint64 secondLength)
{
    // Appending n bytes multiplies the first CRC by x^(8n); the second CRC adds on.
    quint32 shift = 1u << 31; // x^0
    quint64 bits = quint64(secondLength < 0 ? 0 : secondLength) * 8;
    // Multiplies the powers named by the binary digits of the bit count. For 3 bytes that is 24 =
    // 8 + 16, so Powers[3] and Powers[4] make x^24. A length of 0 or less leaves x^0, and first
    // passes through unshifted.
    for (int k = 0; bits != 0; ++k, bits >>= 1) {
        if (bits & 1)
            shift = multiplyModP(Powers[k], shift);
    }
    return multiplyModP(shift, first) ^ second;
}

quint32 Crc32::ComputePortable(QByteArrayView data, quint32 previous)
{
    return ~portable(reinterpret_cast<const uchar*>(data.data()), data.size(), ~previous);
}

quint32 Crc32::Compute(QByteArrayView data, quint32 previous)
{
    const uchar* p = reinterpret_cast<const uchar*>(data.data());
    qsizetype n = data.size();
    // Undoes the final inversion of the previous CRC, so the computation resumes where it stopped;
    // 0 gives the all-ones start.
    quint32 reg = ~previous;
#ifdef FEROLIN_CRC32_CLMUL
    if (HasClmul && n >= 64) {
        // Rounds down to a multiple of 16: of 100 bytes, 96 are folded and 4 go to the table loop.
        // Below 64 bytes the four first loads would read past the data.
        const qsizetype bulk = n & ~qsizetype(15);
        reg = folded(p, bulk, reg);
        p += bulk;
        n -= bulk;
    }
#endif
    return ~portable(p, n, reg);
}

} // namespace Ferolin::ApkReader::Utils
