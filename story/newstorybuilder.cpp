#include "story/newstorybuilder.h"

#include <cstring>

NewStoryAnswers::NewStoryAnswers() { }

void NewStoryBuilder::Build(const NewStoryAnswers&, StoryData& block)
{
    std::memset(&block, 0, sizeof block);
}
