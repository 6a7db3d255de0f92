#include "panel/core/charactercount.h"

#include <atomic>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

std::atomic<bool> g_forceSse2 { false };

// The 12 full-width punctuation marks that are not counted: ，。？！“”‘’：；《》
bool IsMark(unsigned char lead, unsigned char trail)
{
    if (lead == 0xA1) {
        return trail == 0xA3 || trail == 0xAE || trail == 0xAF || trail == 0xB0 || trail == 0xB1
            || trail == 0xB6 || trail == 0xB7;
    }
    if (lead == 0xA3)
        return trail == 0xAC || trail == 0xBF || trail == 0xA1 || trail == 0xBA || trail == 0xBB;
    return false;
}

// The byte walk from position i to the end; trailPending means byte i is the second byte of a
// character that started before it.
long long CountTail(const unsigned char* bytes, std::size_t size, std::size_t i, bool trailPending)
{
    long long count = 0;
    if (trailPending)
        ++i;
    while (i < size) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 < size) {
            if (!IsMark(byte, bytes[i + 1]))
                ++count;
            i += 2;
        } else {
            ++count; // a lone last byte counts as a character
            ++i;
        }
    }
    return count;
}

#if defined(__x86_64__)
// Bytes x with lo <= x <= hi, as 0xFF lanes.
inline __m128i InRange(__m128i x, unsigned char lo, unsigned char hi)
{
    const __m128i shifted = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(lo)));
    const __m128i span = _mm_set1_epi8(static_cast<char>(hi - lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(shifted, span), shifted);
}

inline __m128i Equal(__m128i x, unsigned char value)
{
    return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(value)));
}

// For 16 bytes at p: the bytes of 0x80 or above, and the positions where one of the 12 marks
// starts (its second byte is p[i + 1]).
inline void Scan16(const unsigned char* p, uint32_t& high, uint32_t& marks)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    // After A1: A3 AE AF B0 B1 B6 B7.  After A3: A1 AC BA BB BF.
    const __m128i afterA1 = _mm_or_si128(
        _mm_or_si128(Equal(next, 0xA3), InRange(next, 0xAE, 0xB1)), InRange(next, 0xB6, 0xB7));
    const __m128i afterA3 = _mm_or_si128(_mm_or_si128(Equal(next, 0xA1), Equal(next, 0xAC)),
        _mm_or_si128(InRange(next, 0xBA, 0xBB), Equal(next, 0xBF)));
    const __m128i mark = _mm_or_si128(
        _mm_and_si128(Equal(x, 0xA1), afterA1), _mm_and_si128(Equal(x, 0xA3), afterA3));
    high = static_cast<uint32_t>(_mm_movemask_epi8(x));
    marks = static_cast<uint32_t>(_mm_movemask_epi8(mark));
}

inline int PopCount(uint64_t bits)
{
    return __builtin_popcountll(bits);
}
#endif

#if defined(__x86_64__)
// The characters start at the even offsets of each run of bytes of 0x80 or above that does not
// begin with the second byte of a character (trailPending, carried from the block before).
// Adding each even-started run's first bit to the mask carries through that run and clears it,
// which separates the even-started runs from the odd-started ones.
inline uint64_t CharacterStarts(uint64_t high, uint64_t& trailPending)
{
    constexpr uint64_t kEven = 0x5555555555555555ULL;
    high &= ~trailPending;
    const uint64_t starts = high & ~(high << 1);
    const uint64_t evenRuns = high & ~(high + (starts & kEven));
    const uint64_t oddRuns = high & ~evenRuns;
    const uint64_t leads = (evenRuns & kEven) | (oddRuns & ~kEven);
    trailPending = leads >> 63;
    return leads;
}

// 64 bytes at a time as bit masks, with SSE2 (every x86-64 processor).
long long CountSse2(const unsigned char* bytes, std::size_t size)
{
    long long count = 0;
    std::size_t i = 0;
    uint64_t trailPending = 0;
    // Byte i + 64 must exist: it may be the second byte of a mark that starts at i + 63.
    for (; i + 64 < size; i += 64) {
        uint64_t high = 0, marks = 0;
        for (int k = 0; k < 4; ++k) {
            uint32_t h, m;
            Scan16(bytes + i + 16 * k, h, m);
            high |= static_cast<uint64_t>(h) << (16 * k);
            marks |= static_cast<uint64_t>(m) << (16 * k);
        }
        const uint64_t leads = CharacterStarts(high, trailPending);
        count += PopCount(leads) - PopCount(leads & marks);
    }
    return count + CountTail(bytes, size, i, trailPending != 0);
}

// The same with AVX2, finding the marks with two nibble lookups: a second byte's high and low
// nibble each give a set of classes, and a mark is a lead byte A1 or A3 followed by a byte in
// one of the lead's classes. Classes: 1 = A3 AE AF, 2 = B0 B1 B6 B7 (after A1); 4 = A1 AC,
// 8 = BA BB BF (after A3).
#define VELMORA_AVX2 __attribute__((target("avx2,popcnt")))

VELMORA_AVX2 inline void Scan32(const unsigned char* p, uint32_t& high, uint32_t& marks)
{
    const __m256i highNibble = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 | 4, 2 | 8, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 | 4, 2 | 8, 0, 0, 0, 0);
    const __m256i lowNibble = _mm256_setr_epi8(2, 2 | 4, 0, 1, 0, 0, 2, 2, 0, 0, 8, 8, 4, 0, 1,
        1 | 8, 2, 2 | 4, 0, 1, 0, 0, 2, 2, 0, 0, 8, 8, 4, 0, 1, 1 | 8);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i classes = _mm256_and_si256(
        _mm256_shuffle_epi8(highNibble, _mm256_and_si256(_mm256_srli_epi16(next, 4), nibble)),
        _mm256_shuffle_epi8(lowNibble, _mm256_and_si256(next, nibble)));
    const __m256i afterA1 = _mm256_and_si256(
        _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(0xA1))), _mm256_set1_epi8(1 | 2));
    const __m256i afterA3 = _mm256_and_si256(
        _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(0xA3))), _mm256_set1_epi8(4 | 8));
    const __m256i wanted = _mm256_or_si256(afterA1, afterA3);
    const __m256i none
        = _mm256_cmpeq_epi8(_mm256_and_si256(classes, wanted), _mm256_setzero_si256());
    high = static_cast<uint32_t>(_mm256_movemask_epi8(x));
    marks = ~static_cast<uint32_t>(_mm256_movemask_epi8(none));
}

VELMORA_AVX2 long long CountAvx2(const unsigned char* bytes, std::size_t size)
{
    long long count = 0;
    std::size_t i = 0;
    uint64_t trailPending = 0;
    for (; i + 64 < size; i += 64) {
        uint32_t h0, m0, h1, m1;
        Scan32(bytes + i, h0, m0);
        Scan32(bytes + i + 32, h1, m1);
        const uint64_t high = h0 | static_cast<uint64_t>(h1) << 32;
        const uint64_t marks = m0 | static_cast<uint64_t>(m1) << 32;
        const uint64_t leads = CharacterStarts(high, trailPending);
        count += __builtin_popcountll(leads) - __builtin_popcountll(leads & marks);
    }
    return count + CountTail(bytes, size, i, trailPending != 0);
}
#endif

} // namespace

long long CharacterCount::CountSimple(std::string_view gbk)
{
    return CountTail(reinterpret_cast<const unsigned char*>(gbk.data()), gbk.size(), 0, false);
}

long long CharacterCount::Count(std::string_view gbk)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (avx2 && !g_forceSse2.load(std::memory_order_relaxed))
        return CountAvx2(bytes, gbk.size());
    return CountSse2(bytes, gbk.size());
#else
    return CountTail(bytes, gbk.size(), 0, false);
#endif
}

void CharacterCount::ForceSse2(bool force)
{
    g_forceSse2.store(force, std::memory_order_relaxed);
}
