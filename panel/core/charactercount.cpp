#include "panel/core/charactercount.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

#if defined(__SSE2__)
uint64_t Mask64(const unsigned char* bytes, __m128i (*test)(__m128i))
{
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(test(chunk))))
            << (16 * k);
    }
    return mask;
}

__m128i HighBytes(__m128i chunk) { return chunk; } // movemask takes the top bit of each byte
__m128i LeadCandidates(__m128i chunk)
{
    return _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(0xA1))),
                        _mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(0xA3))));
}
#endif

} // namespace

long long CharacterCount::CountSimple(std::string_view gbk)
{
    return CountTail(reinterpret_cast<const unsigned char*>(gbk.data()), gbk.size(), 0, false);
}

long long CharacterCount::Count(std::string_view gbk)
{
#if defined(__SSE2__)
    // 64 bytes at a time as bit masks. Every byte of 0x80 or above that is not the second byte of
    // a character starts one, so inside each run of such bytes the characters start at the even
    // offsets from the run's start. Adding each even-started run's first bit to the mask carries
    // through that run and clears it, which separates even-started from odd-started runs.
    constexpr uint64_t kEven = 0x5555555555555555ULL;
    constexpr uint64_t kOdd = ~kEven;
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t size = gbk.size();
    long long count = 0;
    std::size_t i = 0;
    uint64_t trailPending = 0;
    // Byte i + 64 must exist: it may be the second byte of a mark that starts at i + 63.
    for (; i + 64 < size; i += 64) {
        const uint64_t high = Mask64(bytes + i, HighBytes) & ~trailPending;
        const uint64_t starts = high & ~(high << 1);
        const uint64_t evenRuns = high & ~(high + (starts & kEven));
        const uint64_t oddRuns = high & ~evenRuns;
        const uint64_t leads = (evenRuns & kEven) | (oddRuns & kOdd);
        count += __builtin_popcountll(leads);
        for (uint64_t marks = leads & Mask64(bytes + i, LeadCandidates); marks;
             marks &= marks - 1) {
            const int k = __builtin_ctzll(marks);
            if (IsMark(bytes[i + k], bytes[i + k + 1]))
                --count;
        }
        trailPending = leads >> 63;
    }
    return count + CountTail(bytes, size, i, trailPending != 0);
#else
    return CountSimple(gbk);
#endif
}
