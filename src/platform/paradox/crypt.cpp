// Scrambling of encrypted tables.
//
// An encrypted table scrambles every data block of the .DB (the header stays plain) and
// the whole .MB file in chunks of 256 bytes: each chunk is permuted by substitution
// table C and its bytes are mixed with tables A, B and C under a key made of the low two
// bytes of the table's 32-bit password checksum and, for the .DB, the chunk's index in
// its block and the block's number. The checksum itself sits in the header, so a reader
// can always unscramble; the password is checked by computing the checksum of a
// candidate password and comparing it with the stored one.

#include "platform/paradox/crypt.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace paradox {
namespace {

constexpr std::uint8_t kTableA[256] = {
    0xB2, 0xA5, 0x0C, 0xDD, 0x38, 0xFE, 0xCB, 0x5B, 0x0C, 0x23, 0xEC, 0x6A, 0x95, 0x3E, 0xD5, 0x2D,
    0x2C, 0xF7, 0x2D, 0x30, 0xEA, 0x15, 0x98, 0xB4, 0x5F, 0x82, 0xD3, 0xAF, 0xF4, 0x4C, 0x84, 0x16,
    0x74, 0x17, 0x05, 0x11, 0xAC, 0xDB, 0x43, 0x91, 0x9C, 0x77, 0xA0, 0x38, 0xBE, 0xD6, 0x8F, 0x25,
    0xB1, 0xEE, 0x6D, 0x80, 0x37, 0x14, 0xA9, 0x7A, 0x57, 0x38, 0x6C, 0x2F, 0xA6, 0x4F, 0x7C, 0x38,
    0x71, 0xD4, 0x0B, 0x51, 0xF6, 0xB9, 0x45, 0x21, 0x1D, 0x6C, 0x4D, 0x87, 0x6E, 0xA7, 0xE7, 0x21,
    0x0D, 0x85, 0xF4, 0xCE, 0x3A, 0x81, 0x6A, 0x3E, 0xD7, 0x32, 0xA4, 0x23, 0xAC, 0xE9, 0x01, 0x91,
    0xB0, 0xED, 0xC7, 0x46, 0x12, 0xAC, 0x15, 0x3D, 0xFF, 0x1B, 0x7B, 0x3B, 0xBA, 0xEE, 0x2C, 0x2C,
    0x68, 0xA6, 0x62, 0x60, 0xED, 0x5B, 0x84, 0x33, 0x61, 0x62, 0x39, 0x79, 0xD4, 0xD2, 0xEB, 0x60,
    0xB8, 0x25, 0x1D, 0xDB, 0xFF, 0x3A, 0x21, 0x9A, 0xB0, 0xC3, 0xF7, 0x63, 0x52, 0xF5, 0x22, 0x94,
    0xF9, 0xB4, 0xB7, 0xBE, 0x9F, 0x54, 0x3B, 0xCE, 0xE1, 0x3C, 0x73, 0xCB, 0xEA, 0x2D, 0x45, 0x00,
    0x9D, 0xC2, 0x78, 0xE7, 0x96, 0x0F, 0x14, 0x3A, 0xA4, 0xDC, 0x01, 0x64, 0x8D, 0xD6, 0x59, 0x4E,
    0x39, 0x0F, 0x15, 0x7D, 0xF0, 0x8C, 0x8A, 0xC5, 0x78, 0x03, 0x4A, 0xE8, 0xFB, 0xEF, 0x18, 0xB4,
    0x52, 0x31, 0x79, 0xD0, 0x8E, 0xAA, 0xC3, 0xC6, 0xCE, 0xED, 0xE9, 0x42, 0x5A, 0xD6, 0x2D, 0x06,
    0xC7, 0x9A, 0xB1, 0x38, 0x62, 0xD9, 0x7E, 0x61, 0x74, 0xD2, 0x46, 0xDE, 0xCB, 0x2B, 0x0C, 0x59,
    0x0B, 0x64, 0x9D, 0x1C, 0x4F, 0xB2, 0x06, 0x91, 0x9B, 0x63, 0xB5, 0xB2, 0xA9, 0xFD, 0xAD, 0x5A,
    0x38, 0xF9, 0x13, 0x6E, 0x9D, 0x2D, 0x4B, 0x02, 0xF9, 0x13, 0x6F, 0x50, 0xCB, 0x21, 0x09, 0xFA};

constexpr std::uint8_t kTableB[256] = {
    0x61, 0xA7, 0x79, 0x02, 0x37, 0x34, 0x6F, 0x81, 0x01, 0xC2, 0xB2, 0xB3, 0xD6, 0x4D, 0x3E, 0x03,
    0x06, 0x60, 0x98, 0x44, 0x46, 0x68, 0x1C, 0xEB, 0x10, 0x4A, 0x5B, 0xAE, 0x22, 0x48, 0x24, 0x42,
    0x9F, 0x55, 0x90, 0xC1, 0x7D, 0x2F, 0x6C, 0x41, 0x4E, 0x82, 0x56, 0xD8, 0x1E, 0x32, 0x28, 0xC6,
    0xED, 0xBC, 0x3C, 0x3A, 0xE9, 0x87, 0x3B, 0x8F, 0x86, 0x08, 0xA3, 0xFB, 0xA4, 0x62, 0x99, 0xFF,
    0x59, 0xB9, 0xDE, 0x2D, 0x58, 0x93, 0x1B, 0xB1, 0x76, 0x2B, 0xAA, 0xD9, 0x2A, 0xAC, 0xCA, 0xF9,
    0xE0, 0xB7, 0x05, 0x11, 0x77, 0xA9, 0x8E, 0xEF, 0xB5, 0xBB, 0x26, 0xEA, 0x8D, 0x18, 0x9B, 0xFE,
    0xC7, 0xF8, 0x5A, 0x83, 0xFD, 0x2E, 0x6B, 0x84, 0x33, 0xFA, 0x69, 0xD4, 0x74, 0xBF, 0xCB, 0xC4,
    0x19, 0x96, 0x3F, 0xE5, 0x25, 0xF2, 0xA5, 0xD5, 0x95, 0xF3, 0xA0, 0x39, 0xDC, 0xE4, 0xA1, 0x7F,
    0x7B, 0x49, 0x7A, 0xF1, 0xEE, 0xF7, 0x75, 0x09, 0x91, 0x67, 0x97, 0x38, 0xD3, 0x89, 0x47, 0x31,
    0x1F, 0x2C, 0x0E, 0xCE, 0x20, 0xCC, 0x9C, 0x23, 0x17, 0x92, 0x0F, 0xF4, 0x13, 0x64, 0x71, 0xC8,
    0xCD, 0x3D, 0xB4, 0xCF, 0xE1, 0x50, 0x52, 0xAF, 0x6D, 0x27, 0xB6, 0x94, 0x30, 0x04, 0x8C, 0x53,
    0x4B, 0xD2, 0x4F, 0x21, 0x29, 0x6A, 0x1A, 0xEC, 0x5C, 0x7E, 0x51, 0x9A, 0x0D, 0x85, 0xE6, 0x1D,
    0xC5, 0x88, 0xA8, 0xDD, 0x9E, 0xF6, 0x5F, 0xDA, 0xBD, 0x6E, 0x9D, 0x54, 0xDB, 0x5E, 0xC0, 0x80,
    0x5D, 0xB8, 0x40, 0x63, 0x15, 0x12, 0xA2, 0x0C, 0x07, 0xAD, 0x70, 0x14, 0x72, 0x16, 0xD0, 0xA6,
    0x65, 0x35, 0xBA, 0xE7, 0xAB, 0xFC, 0xC3, 0xC9, 0xBE, 0x0B, 0xB0, 0xF5, 0x45, 0xE2, 0x4C, 0x73,
    0x0A, 0x36, 0x78, 0x43, 0x8B, 0x8A, 0xF0, 0x66, 0xD1, 0x00, 0xDF, 0x7C, 0xE3, 0xE8, 0x57, 0xD7};

constexpr std::uint8_t kTableC[256] = {
    0xF9, 0x08, 0x03, 0x0F, 0xAD, 0x52, 0x10, 0xD8, 0x39, 0x87, 0xF0, 0xE9, 0xD7, 0xBC, 0x92, 0x9A,
    0x18, 0x53, 0xD5, 0x9C, 0xDB, 0xD4, 0xDD, 0x98, 0x5D, 0x70, 0xB6, 0x46, 0x16, 0xBF, 0x2C, 0x90,
    0x94, 0xB3, 0x1C, 0x97, 0x1E, 0x74, 0x5A, 0xA9, 0x2E, 0xB4, 0x4C, 0x49, 0x91, 0x43, 0x65, 0x25,
    0xAC, 0x8F, 0x2D, 0x68, 0x05, 0xE1, 0xF1, 0x04, 0x8B, 0x7B, 0x33, 0x36, 0x32, 0xA1, 0x0E, 0x72,
    0xD2, 0x27, 0x1F, 0xF3, 0x13, 0xEC, 0x14, 0x8E, 0x1D, 0x81, 0x19, 0xB0, 0xEE, 0x0D, 0x28, 0xB2,
    0xA5, 0xBA, 0xA6, 0xAF, 0xCB, 0x21, 0x2A, 0xFE, 0x44, 0x40, 0x62, 0x1A, 0xB8, 0xD0, 0xCD, 0xC6,
    0x11, 0x00, 0x3D, 0xD3, 0x9D, 0xE0, 0xF7, 0x89, 0x15, 0x6A, 0xB5, 0x66, 0x26, 0xA8, 0xC9, 0x06,
    0xDA, 0x9E, 0xDC, 0xEF, 0x6C, 0x86, 0x48, 0x54, 0xF2, 0x02, 0x82, 0x80, 0xFB, 0x24, 0xB9, 0x7F,
    0xCF, 0x07, 0x29, 0x63, 0x67, 0xBD, 0x38, 0x35, 0xC1, 0x8D, 0xF5, 0xF4, 0xAE, 0x5C, 0x56, 0x37,
    0x22, 0x88, 0x99, 0x45, 0xAB, 0x78, 0x71, 0x8A, 0x12, 0x3E, 0xBB, 0x5E, 0x96, 0xCA, 0xC4, 0x20,
    0x7A, 0x7E, 0xD6, 0x3A, 0x3C, 0x76, 0xDF, 0x01, 0xC2, 0x55, 0x4A, 0xE4, 0x4D, 0xD9, 0x1B, 0xA7,
    0xEA, 0x47, 0x0A, 0x0B, 0xA2, 0x58, 0xAA, 0x51, 0xD1, 0x41, 0xE2, 0x59, 0x31, 0xC8, 0xE8, 0x6D,
    0xCE, 0x23, 0x09, 0xE6, 0x6F, 0xC0, 0x2F, 0x60, 0x9F, 0xE7, 0x4E, 0x6E, 0x95, 0xA0, 0x93, 0xA3,
    0xDE, 0xF8, 0xB1, 0x8C, 0x6B, 0x77, 0x0C, 0xFF, 0x2B, 0x4B, 0xC7, 0xCC, 0x7C, 0xC3, 0x42, 0xFA,
    0x50, 0xA4, 0xED, 0xFC, 0x7D, 0x73, 0xBE, 0xE3, 0xFD, 0x34, 0x5B, 0x17, 0xB7, 0x30, 0x84, 0x57,
    0xF6, 0x83, 0x75, 0x79, 0x9B, 0xEB, 0xC5, 0x85, 0x61, 0x4F, 0x69, 0x3B, 0xE5, 0x64, 0x5F, 0x3F};

constexpr std::size_t kChunk = 256;

void scrambleChunk(std::uint8_t* chunk, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                   std::uint8_t d) {
    std::uint8_t out[kChunk];
    for (unsigned x = 0; x < kChunk; ++x) {
        unsigned y = (kTableC[x] - d) & 0xFFu;
        out[y] = chunk[x] ^ kTableA[(x + a) & 0xFFu] ^ kTableB[(y + b) & 0xFFu] ^
                 kTableC[(y + c) & 0xFFu];
    }
    std::memcpy(chunk, out, kChunk);
}

void unscrambleChunk(std::uint8_t* chunk, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                     std::uint8_t d) {
    std::uint8_t out[kChunk];
    for (unsigned x = 0; x < kChunk; ++x) {
        unsigned y = (kTableC[x] - d) & 0xFFu;
        out[x] = chunk[y] ^ kTableA[(x + a) & 0xFFu] ^ kTableB[(y + b) & 0xFFu] ^
                 kTableC[(y + c) & 0xFFu];
    }
    std::memcpy(chunk, out, kChunk);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OSTREL_CRYPT_VBMI 1
#define OSTREL_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Byte i of the result is table[index byte i], for a table of 256 bytes held in four
// vectors: two two-table permutes over the halves, and the index's top bit picks one.
OSTREL_VBMI inline __m512i lookup256(const __m512i table[4], __m512i index) {
    const __m512i low = _mm512_permutex2var_epi8(table[0], index, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], index, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

OSTREL_VBMI void load256(const std::uint8_t* bytes, __m512i out[4]) {
    for (int k = 0; k < 4; ++k)
        out[k] = _mm512_loadu_si512(bytes + 64 * k);
}

// unscrambleChunk for every chunk of a data block. Within a block the byte order and the
// parts of the mask that come from tables A and B are the same for every chunk; only the
// part from table C moves with the chunk's index.
OSTREL_VBMI std::size_t decryptDataBlockVbmi(std::uint8_t* block, std::size_t size,
                                             std::uint32_t key, std::uint32_t blockNumber) {
    __m512i tableA[4], tableB[4], tableC[4];
    load256(kTableA, tableA);
    load256(kTableB, tableB);
    load256(kTableC, tableC);
    const __m512i a = _mm512_set1_epi8(static_cast<char>(key));
    const __m512i b = _mm512_set1_epi8(static_cast<char>(key >> 8));
    const __m512i d = _mm512_set1_epi8(static_cast<char>(blockNumber));
    alignas(64) std::uint8_t positions[kChunk];
    for (unsigned x = 0; x < kChunk; ++x)
        positions[x] = static_cast<std::uint8_t>(x);
    __m512i from[4], mask[4];
    for (int k = 0; k < 4; ++k) {
        const __m512i x = _mm512_load_si512(positions + 64 * k);
        from[k] = _mm512_sub_epi8(tableC[k], d);
        mask[k] = _mm512_xor_si512(lookup256(tableA, _mm512_add_epi8(x, a)),
                                   lookup256(tableB, _mm512_add_epi8(from[k], b)));
    }
    std::size_t i = 0;
    for (; i + kChunk <= size; i += kChunk) {
        const __m512i c = _mm512_set1_epi8(static_cast<char>(i / kChunk));
        __m512i chunk[4];
        load256(block + i, chunk);
        for (int k = 0; k < 4; ++k) {
            const __m512i bytes = lookup256(chunk, from[k]);
            const __m512i maskC = lookup256(tableC, _mm512_add_epi8(from[k], c));
            _mm512_storeu_si512(block + i + 64 * k,
                                _mm512_ternarylogic_epi32(bytes, mask[k], maskC, 0x96));
        }
    }
    return i;
}
#endif

bool vbmiSupported() {
#ifdef OSTREL_CRYPT_VBMI
    static const bool supported = __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return supported;
#else
    return false;
#endif
}

}  // namespace

void decryptDataBlockPortable(std::uint8_t* block, std::size_t size, std::uint32_t key,
                              std::uint32_t blockNumber) {
    auto a = static_cast<std::uint8_t>(key), b = static_cast<std::uint8_t>(key >> 8);
    for (std::size_t i = 0; i + kChunk <= size; i += kChunk)
        unscrambleChunk(block + i, a, b, static_cast<std::uint8_t>(i / kChunk),
                        static_cast<std::uint8_t>(blockNumber));
}

void decryptDataBlock(std::uint8_t* block, std::size_t size, std::uint32_t key,
                      std::uint32_t blockNumber) {
#ifdef OSTREL_CRYPT_VBMI
    if (vbmiSupported()) {
        decryptDataBlockVbmi(block, size, key, blockNumber);
        return;
    }
#endif
    decryptDataBlockPortable(block, size, key, blockNumber);
}

void encryptDataBlock(std::uint8_t* block, std::size_t size, std::uint32_t key,
                      std::uint32_t blockNumber) {
    auto a = static_cast<std::uint8_t>(key), b = static_cast<std::uint8_t>(key >> 8);
    for (std::size_t i = 0; i + kChunk <= size; i += kChunk)
        scrambleChunk(block + i, a, b, static_cast<std::uint8_t>(i / kChunk),
                      static_cast<std::uint8_t>(blockNumber));
}

namespace {

// Every chunk of a memo file is scrambled with the same parameters, so the byte order and
// the mask of a chunk are worked out once per file.
struct MemoChunkPlan {
    std::uint8_t from[kChunk];
    std::uint8_t mask[kChunk];
    explicit MemoChunkPlan(std::uint32_t key) {
        const auto a = static_cast<std::uint8_t>(key), b = static_cast<std::uint8_t>(key >> 8);
        const auto c = static_cast<std::uint8_t>(a + 1), d = static_cast<std::uint8_t>(b + 1);
        for (unsigned x = 0; x < kChunk; ++x) {
            const unsigned y = (kTableC[x] - d) & 0xFFu;
            from[x] = static_cast<std::uint8_t>(y);
            mask[x] =
                kTableA[(x + a) & 0xFFu] ^ kTableB[(y + b) & 0xFFu] ^ kTableC[(y + c) & 0xFFu];
        }
    }
};

std::size_t decryptChunksPortable(const MemoChunkPlan& plan, const std::uint8_t* src,
                                  std::uint8_t* dst, std::size_t size) {
    std::size_t i = 0;
    for (; i + kChunk <= size; i += kChunk) {
        const std::uint8_t* chunk = src + i;
        std::uint8_t* out = dst + i;
        for (unsigned x = 0; x < kChunk; ++x)
            out[x] = chunk[plan.from[x]] ^ plan.mask[x];
    }
    return i;
}

#ifdef OSTREL_CRYPT_VBMI
// A chunk is four 64-byte vectors; each output vector takes its bytes from the two halves of
// the chunk with two two-table permutes and keeps the one the index's top bit names.
OSTREL_VBMI std::size_t decryptChunksVbmi(const MemoChunkPlan& plan, const std::uint8_t* src,
                                          std::uint8_t* dst, std::size_t size) {
    __m512i index[4];
    __m512i mask[4];
    __mmask64 upper[4];
    for (int k = 0; k < 4; ++k) {
        index[k] = _mm512_loadu_si512(plan.from + 64 * k);
        mask[k] = _mm512_loadu_si512(plan.mask + 64 * k);
        upper[k] = _mm512_movepi8_mask(index[k]);
    }
    std::size_t i = 0;
    for (; i + kChunk <= size; i += kChunk) {
        const __m512i c0 = _mm512_loadu_si512(src + i);
        const __m512i c1 = _mm512_loadu_si512(src + i + 64);
        const __m512i c2 = _mm512_loadu_si512(src + i + 128);
        const __m512i c3 = _mm512_loadu_si512(src + i + 192);
        for (int k = 0; k < 4; ++k) {
            const __m512i low = _mm512_permutex2var_epi8(c0, index[k], c1);
            const __m512i high = _mm512_permutex2var_epi8(c2, index[k], c3);
            const __m512i bytes = _mm512_mask_blend_epi8(upper[k], low, high);
            _mm512_storeu_si512(dst + i + 64 * k, _mm512_xor_si512(bytes, mask[k]));
        }
    }
    return i;
}
#endif

}  // namespace

bool cryptAccelerated() {
    return vbmiSupported();
}

void decryptMemoDataPortable(const std::uint8_t* src, std::uint8_t* dst, std::size_t size,
                             std::uint32_t key) {
    const MemoChunkPlan plan(key);
    const std::size_t done = decryptChunksPortable(plan, src, dst, size);
    if (done < size)
        std::memcpy(dst + done, src + done, size - done);
}

void decryptMemoDataTo(const std::uint8_t* src, std::uint8_t* dst, std::size_t size,
                       std::uint32_t key) {
    // A memo file is read a value at a time, each value in its own call: the plan of the
    // last key is kept per thread.
    thread_local std::uint32_t planKey = 0;
    thread_local std::optional<MemoChunkPlan> kept;
    if (!kept || planKey != key) {
        kept.emplace(key);
        planKey = key;
    }
    const MemoChunkPlan& plan = *kept;
    std::size_t done = 0;
#ifdef OSTREL_CRYPT_VBMI
    if (cryptAccelerated())
        done = decryptChunksVbmi(plan, src, dst, size);
#endif
    if (done == 0)
        done = decryptChunksPortable(plan, src, dst, size);
    if (done < size)
        std::memcpy(dst + done, src + done, size - done);
}

void encryptMemoData(std::uint8_t* data, std::size_t size, std::uint32_t key) {
    auto a = static_cast<std::uint8_t>(key), b = static_cast<std::uint8_t>(key >> 8);
    for (std::size_t i = 0; i + kChunk <= size; i += kChunk)
        scrambleChunk(data + i, a, b, static_cast<std::uint8_t>(a + 1),
                      static_cast<std::uint8_t>(b + 1));
}

namespace {

std::uint32_t computeChecksum(std::string_view password) {
    const std::size_t len = std::min(password.size(), kChunk);
    std::uint8_t buf[kChunk];
    // The password repeated over the whole chunk, scrambled under its own first bytes.
    for (std::size_t i = 0; i < kChunk; ++i)
        buf[i] = static_cast<std::uint8_t>(password[i % len]);
    scrambleChunk(buf, buf[0], buf[1], buf[2], buf[3]);
    const std::uint32_t low =
        static_cast<std::uint32_t>(buf[0]) | (static_cast<std::uint32_t>(buf[1]) << 8);

    // Then the password over the scrambled chunk, extended by a running substitution.
    std::memcpy(buf, password.data(), len);
    for (std::size_t i = len; i < kChunk; ++i)
        buf[i] = static_cast<std::uint8_t>(kTableA[buf[i - len]] ^ static_cast<std::uint8_t>(i));
    scrambleChunk(buf, buf[0], buf[20], buf[40], buf[255]);

    std::uint32_t even = 0, odd = 0;
    for (std::size_t i = 0; i < kChunk; i += 2) {
        even ^= buf[i];
        odd ^= buf[i + 1];
    }
    std::uint32_t high = (odd << 8) | even;
    if (high == 0)
        high = 1;
    return (high << 16) | low;
}

}  // namespace

std::uint32_t passwordChecksum(std::string_view password) {
    if (password.empty())
        return 0;
    // A reader checks the same few registered passwords against table after table: the
    // checksums of the last few kept per thread, the oldest making room.
    constexpr std::size_t kKept = 8;
    thread_local std::vector<std::pair<std::string, std::uint32_t>> kept;
    for (const auto& [known, checksum] : kept) {
        if (known == password)
            return checksum;
    }
    if (kept.size() == kKept)
        kept.erase(kept.begin());
    kept.emplace_back(std::string(password), computeChecksum(password));
    return kept.back().second;
}

}  // namespace paradox
