#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "story/storydata.h"

// The first person and the first organisation of each name in a story, found with one hash
// lookup instead of scans of both arrays. Views point into the story block, which must outlive
// the index and stay unchanged while it is used.
class NameIndex {
public:
    struct Entry {
        int role = -1;  // index into roles, -1 when no person has the name
        int group = -1; // index into groups, -1 when no organisation has it
        int slot = 0;   // a serial number of the name, 0 to Size() - 1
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
    int Size() const { return m_size; }

private:
    struct Bucket {
        uint64_t hash = 0;
        std::string_view name;
        Entry entry;
        bool used = false;
    };

    static constexpr uint64_t kHashSeed = 14695981039346656037ULL; // FNV-1a
    static constexpr uint64_t kHashPrime = 1099511628211ULL;

    static uint64_t Hash(std::string_view name)
    {
        uint64_t hash = kHashSeed;
        for (unsigned char c : name)
            hash = (hash ^ c) * kHashPrime;
        return hash;
    }
    const Entry* Lookup(std::string_view name, uint64_t hash) const
    {
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Bucket& bucket = m_buckets[i];
            if (!bucket.used)
                return nullptr;
            if (bucket.hash == hash && bucket.name == name)
                return &bucket.entry;
        }
    }
    Bucket& Insert(std::string_view name);

    // Open addressing with linear probing; at most a quarter full.
    std::vector<Bucket> m_buckets;
    std::size_t m_mask = 0;
    int m_size = 0;
};
