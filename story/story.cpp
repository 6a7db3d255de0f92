#include "story/story.h"

#include <algorithm>
#include <cstring>

#include "story/chapteroverview.h"

CStory::CStory() : m_data(std::make_unique<StoryData>())
{
    std::memset(&m_header, 0, sizeof m_header);
}

CStory::~CStory() = default;

void CStory::Clear()
{
    m_path.clear();
    std::memset(m_data.get(), 0, sizeof(StoryData));
}

int CStory::LoadStory(const std::string&)
{
    Clear();
    return -1;
}

int CStory::SaveStory(const AskFileName&)
{
    return -1;
}

int CStory::LoadChapterText(std::string_view, std::string& text)
{
    text.clear();
    return -1;
}

int CStory::SaveChapterText(std::string_view, std::string_view)
{
    return -1;
}

int CStory::BuildChapterOverview(std::string_view key, std::string& text) const
{
    return ChapterOverview::Build(*m_data, key, text);
}

namespace {

template <typename Record>
int FindByName(const Record* records, int count, std::string_view name)
{
    const std::string_view stored = Text64::Cut(name);
    for (int i = 0; i < count; ++i) {
        if (records[i].name.view() == stored)
            return i;
    }
    return -1;
}

} // namespace

int CStory::FindEventByName(std::string_view name) const
{
    return FindByName(m_data->events, std::clamp(m_data->eventCount, 0, kMaxEvents), name);
}

int CStory::FindRoleByName(std::string_view name) const
{
    return FindByName(m_data->roles, std::clamp(m_data->roleCount, 0, kMaxRoles), name);
}

int CStory::FindGroupByName(std::string_view name) const
{
    return FindByName(m_data->groups, std::clamp(m_data->groupCount, 0, kMaxGroups), name);
}

int CStory::FindSpaceByName(std::string_view name) const
{
    return FindByName(m_data->spaces, std::clamp(m_data->spaceCount, 0, kMaxSpaces), name);
}

std::string CStory::WithDbExtension(const std::string& path)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t found = lower.find(".db");
    if (found != std::string::npos && found + 3 == lower.size())
        return path;
    return path + ".db";
}
