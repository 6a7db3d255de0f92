#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "story/storydata.h"

// The first person and the first organisation of each name in a story, found with one hash
// lookup instead of scans of both arrays. Views point into the story block, which must outlive
// the index and stay unchanged while it is used.
class NameIndex {
public:
    struct Entry {
        int role = -1; // index into roles, -1 when no person has the name
        int group = -1; // index into groups, -1 when no organisation has it
        int slot = 0; // a serial number of the name, 0 to Size() - 1
    };

    explicit NameIndex(const StoryData& story);

    // The entry of a name, or null when neither a person nor an organisation has it.
    const Entry* Find(std::string_view name) const { return Lookup(name, Hash(name)); }
    // The same for a stored text, reading its bytes once.
    const Entry* Find(const Text64& text) const
    {
        uint64_t hash = kHashSeed;
        std::size_t length = 0;
        for (; length < Text64::kSize && text.bytes[length] != '\0'; ++length)
            hash = (hash ^ static_cast<unsigned char>(text.bytes[length])) * kHashPrime;
        return Lookup(std::string_view(text.bytes, length), hash);
    }
    int Size() const { return static_cast<int>(m_entries.size()); }

private:
    static constexpr uint64_t kHashSeed = 14695981039346656037ULL; // FNV-1a
    static constexpr uint64_t kHashPrime = 1099511628211ULL;

    static uint64_t Hash(std::string_view name)
    {
        uint64_t hash = kHashSeed;
        for (unsigned char c : name)
            hash = (hash ^ c) * kHashPrime;
        return hash;
    }
    // A slot holds the upper half of a name's hash and 1 + the index of its entry (0: empty):
    // eight bytes each, so the table stays in the processor's cache.
    static uint64_t Slot(uint64_t hash, std::size_t entry)
    {
        return (hash & ~0xFFFFFFFFULL) | (entry + 1);
    }
    const Entry* Lookup(std::string_view name, uint64_t hash) const
    {
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const uint64_t slot = m_slots[i];
            if (slot == 0)
                return nullptr;
            if ((slot ^ hash) >> 32 == 0) {
                const Named& named = m_entries[(slot & 0xFFFFFFFFULL) - 1];
                if (SameName(named.name, name))
                    return &named.entry;
            }
        }
    }
    // Equal names, compared 8 bytes at a time (names are short; a call to memcmp is not).
    static bool SameName(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        std::size_t i = 0;
        for (; i + 8 <= a.size(); i += 8) {
            uint64_t x, y;
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y)
                return false;
        }
        for (; i < a.size(); ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    struct Named {
        std::string_view name;
        Entry entry;
    };

    Entry& Insert(std::string_view name);

    // Open addressing with linear probing; at most a quarter full.
    std::vector<uint64_t> m_slots;
    std::vector<Named> m_entries;
    std::size_t m_mask = 0;
};
