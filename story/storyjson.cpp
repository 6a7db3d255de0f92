#include "story/storyjson.h"

nlohmann::json StoryJson::Dump(const StoryData&)
{
    return nlohmann::json::object();
}

bool StoryJson::Load(const nlohmann::json&, StoryData&, std::string& error)
{
    error = "not built yet";
    return false;
}
