#include "story/nameindex.h"

NameIndex::NameIndex(const StoryData& story)
{
    std::size_t capacity = 16;
    while (capacity < static_cast<std::size_t>(story.roleCount + story.groupCount) * 4)
        capacity *= 2;
    m_buckets.resize(capacity);
    m_mask = capacity - 1;
    for (int i = 0; i < story.roleCount; ++i) {
        Entry& e = Insert(story.roles[i].name.view()).entry;
        if (e.role < 0)
            e.role = i;
    }
    for (int i = 0; i < story.groupCount; ++i) {
        Entry& e = Insert(story.groups[i].name.view()).entry;
        if (e.group < 0)
            e.group = i;
    }
}

NameIndex::Bucket& NameIndex::Insert(std::string_view name)
{
    const uint64_t hash = Hash(name);
    for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
        Bucket& bucket = m_buckets[i];
        if (!bucket.used) {
            bucket.used = true;
            bucket.hash = hash;
            bucket.name = name;
            bucket.entry.slot = m_size++;
            return bucket;
        }
        if (bucket.hash == hash && bucket.name == name)
            return bucket;
    }
}
