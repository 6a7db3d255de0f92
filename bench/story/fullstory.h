#pragma once

#include "story/storydata.h"

// A story with every array at its limit: 1024 places, 1024 people, 256 organisations of 32
// members, 1024 custom events of 32 participants over the whole story, 8 parts of 8192 chapters.
void BuildFullStory(StoryData& story);
