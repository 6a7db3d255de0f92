// Compiled with the framework's include path: the framework header is found, the story's not.
#include "framework/devicemanager.h"

#include "story/storydata.h"
