/*
 * Makes one pass over the people and one over the organisations; both share one entry per name,
 * and the lowest index of each kind is kept.
 */
#include "story/nameindex.h"

NameIndex::NameIndex(const StoryData& story)
{
    const std::size_t names = static_cast<std::size_t>(story.roleCount + story.groupCount);
    std::size_t capacity = 16;
    // Doubles to a power of two so m_mask can wrap a probe: 10 names need 40 slots and get 64. The
    // empty slots left over end every Lookup.
    while (capacity < names * 4)
        capacity *= 2;
    m_slots.assign(capacity, 0);
    m_mask = capacity - 1;
    m_entries.reserve(names);
    for (int i = 0; i < story.roleCount; ++i) {
        Entry& e = Insert(story.roles[i].name.view());
        if (e.role < 0)
            e.role = i;
    }
    for (int i = 0; i < story.groupCount; ++i) {
        Entry& e = Insert(story.groups[i].name.view());
        if (e.group < 0)
            e.group = i;
    }
}

NameIndex::Entry& NameIndex::Insert(std::string_view name)
{
    const uint64_t hash = Hash(name);
    if (const Entry* found = Lookup(name, hash))
        return const_cast<Entry&>(*found);
    std::size_t i = hash & m_mask;
    while (m_slots[i] != 0)
        i = (i + 1) & m_mask;
    m_slots[i] = Slot(hash, m_entries.size());
    Entry entry;
    entry.slot = static_cast<int>(m_entries.size());
    m_entries.push_back({ name, entry });
    return m_entries.back().entry;
}
