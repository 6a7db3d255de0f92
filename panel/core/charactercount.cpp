#include "panel/core/charactercount.h"

#include <atomic>
#include <cstdint>

#include "story/gbkcodec.h"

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

// The byte walk from position i, where a character starts, to the end.
long long CountTail(const unsigned char* bytes, std::size_t size, std::size_t i)
{
    long long count = 0;
    while (i < size) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            ++i;
            continue;
        }
        if (i + 3 < size && GbkCodec::isFourByte(bytes + i)) {
            ++count;
            i += 4;
        } else if (i + 1 < size) {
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

// For 16 bytes at p: the bytes of 0x80 or above, the positions where one of the 12 marks starts
// (its second byte is p[i + 1]) and those followed by a digit (where a four-byte sequence may
// start).
inline void Scan16(const unsigned char* p, uint32_t& high, uint32_t& marks, uint32_t& digits)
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
    digits = static_cast<uint32_t>(_mm_movemask_epi8(InRange(next, 0x30, 0x39)));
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

// Of the candidates of one lane (even or odd positions), every other one in each chain of
// candidates two bytes apart, from the chain's first: phase and otherPhase are the lane's
// positions 0 and 2 modulo 4. Joining a chain's candidates makes it a run, and adding its first
// bit clears the runs that begin in phase, as in CharacterStarts.
inline uint64_t EveryOtherInChains(uint64_t lane, uint64_t phase, uint64_t otherPhase)
{
    const uint64_t chains = lane | ((lane << 1) & (lane >> 1));
    const uint64_t starts = chains & ~(chains << 1);
    const uint64_t inPhase = chains & ~(chains + (starts & phase));
    return lane & ((inPhase & phase) | (chains & ~inPhase & otherPhase));
}

// The four-byte characters among the candidates (a lead whose four bytes form a sequence). The
// walk in pairs takes a four-byte character for two leads, the second of which may be a
// candidate too (where another sequence follows); the walk by characters takes every other
// candidate of such a chain. carried: the candidates that the block before took as the inside
// of its last character.
inline uint64_t FourByteCharacters(uint64_t candidates, uint64_t& carried)
{
    constexpr uint64_t kEven = 0x5555555555555555ULL;
    candidates &= ~carried;
    const uint64_t taken
        = EveryOtherInChains(candidates & kEven, 0x1111111111111111ULL, 0x4444444444444444ULL)
        | EveryOtherInChains(candidates & ~kEven, 0x2222222222222222ULL, 0x8888888888888888ULL);
    carried = taken >> 62;
    return taken;
}

// The four-byte characters of the block at p whose leads are followed by a digit there (rare in
// Chinese text: most blocks have none to look at).
inline uint64_t NextFours(const unsigned char* p, uint64_t leadsBeforeDigits, uint64_t& carried)
{
    uint64_t candidates = 0;
    for (uint64_t rest = leadsBeforeDigits; rest != 0; rest &= rest - 1) {
        const int bit = __builtin_ctzll(rest);
        if (GbkCodec::isFourByte(p + bit))
            candidates |= 1ULL << bit;
    }
    if (candidates == 0) {
        carried = 0;
        return 0;
    }
    return FourByteCharacters(candidates, carried);
}

// The leads count a four-byte character twice (as two pairs): once is taken off again.
long long BlockCount(uint64_t leads, uint64_t marks, uint64_t fours)
{
    return PopCount(leads) - PopCount(leads & marks) - PopCount(fours);
}

// The tail walk starts on a character: past the pair that began last, or past a four-byte
// character whose second pair lies beyond the block (its first pair and the subtraction
// cancel, so it is counted here).
std::size_t TailStart(std::size_t i, uint64_t fours, uint64_t trailPending, long long& count)
{
    const uint64_t last = fours & (3ULL << 62);
    if (last == 0)
        return i + trailPending;
    ++count;
    return last >> 63 ? i + 3 : i + 2;
}

// Byte i + 66 must exist: it may be the last byte of a four-byte sequence that starts at i + 63
// (and byte i + 64 the second byte of a mark that starts there).
constexpr std::size_t kLookAhead = 3;

// 64 bytes at a time as bit masks, with SSE2 (every x86-64 processor).
long long CountSse2(const unsigned char* bytes, std::size_t size)
{
    long long count = 0;
    std::size_t i = 0;
    uint64_t trailPending = 0, carried = 0, fours = 0;
    for (; i + 64 + kLookAhead <= size; i += 64) {
        uint64_t high = 0, marks = 0, digits = 0;
        for (int k = 0; k < 4; ++k) {
            uint32_t h, m, d;
            Scan16(bytes + i + 16 * k, h, m, d);
            high |= static_cast<uint64_t>(h) << (16 * k);
            marks |= static_cast<uint64_t>(m) << (16 * k);
            digits |= static_cast<uint64_t>(d) << (16 * k);
        }
        const uint64_t leads = CharacterStarts(high, trailPending);
        fours = NextFours(bytes + i, leads & digits, carried);
        count += BlockCount(leads, marks, fours);
    }
    const std::size_t tail = TailStart(i, fours, trailPending, count);
    return count + CountTail(bytes, size, tail);
}

// The same with AVX2, finding the marks with two nibble lookups: a second byte's high and low
// nibble each give a set of classes, and a mark is a lead byte A1 or A3 followed by a byte in
// one of the lead's classes. Classes: 1 = A3 AE AF, 2 = B0 B1 B6 B7 (after A1); 4 = A1 AC,
// 8 = BA BB BF (after A3).
#define VELMORA_AVX2 __attribute__((target("avx2,popcnt")))

VELMORA_AVX2 inline void Scan32(
    const unsigned char* p, uint32_t& high, uint32_t& marks, uint32_t& digits)
{
    // Class 16: a digit (high nibble 3, low nibble 0 to 9), where a four-byte sequence may go on.
    const __m256i highNibble = _mm256_setr_epi8(0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 1 | 4, 2 | 8, 0, 0,
        0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 1 | 4, 2 | 8, 0, 0, 0, 0);
    const __m256i lowNibble = _mm256_setr_epi8(2 | 16, 2 | 4 | 16, 16, 1 | 16, 16, 16, 2 | 16,
        2 | 16, 16, 16, 8, 8, 4, 0, 1, 1 | 8, 2 | 16, 2 | 4 | 16, 16, 1 | 16, 16, 16, 2 | 16,
        2 | 16, 16, 16, 8, 8, 4, 0, 1, 1 | 8);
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
    // Class 16 moved to each byte's top bit (no bit crosses into the other byte of a lane).
    digits = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_slli_epi16(_mm256_and_si256(classes, _mm256_set1_epi8(16)), 3)));
}

VELMORA_AVX2 long long CountAvx2(const unsigned char* bytes, std::size_t size)
{
    long long count = 0;
    std::size_t i = 0;
    uint64_t trailPending = 0, carried = 0, fours = 0;
    for (; i + 64 + kLookAhead <= size; i += 64) {
        uint32_t h0, m0, f0, h1, m1, f1;
        Scan32(bytes + i, h0, m0, f0);
        Scan32(bytes + i + 32, h1, m1, f1);
        const uint64_t high = h0 | static_cast<uint64_t>(h1) << 32;
        const uint64_t marks = m0 | static_cast<uint64_t>(m1) << 32;
        const uint64_t digits = f0 | static_cast<uint64_t>(f1) << 32;
        const uint64_t leads = CharacterStarts(high, trailPending);
        fours = 0;
        if (leads & digits)
            fours = NextFours(bytes + i, leads & digits, carried);
        else
            carried = 0;
        // popcnt here, in the function built for it.
        count += __builtin_popcountll(leads) - __builtin_popcountll(leads & marks)
            - __builtin_popcountll(fours);
    }
    const std::size_t tail = TailStart(i, fours, trailPending, count);
    return count + CountTail(bytes, size, tail);
}
#endif

} // namespace

long long CharacterCount::CountSimple(std::string_view gbk)
{
    return CountTail(reinterpret_cast<const unsigned char*>(gbk.data()), gbk.size(), 0);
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
    return CountTail(bytes, gbk.size(), 0);
#endif
}

void CharacterCount::ForceSse2(bool force)
{
    g_forceSse2.store(force, std::memory_order_relaxed);
}
