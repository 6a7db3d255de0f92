// Compiled with the story target's include path: the story header is found, the panel header not.
#include "story/storydata.h"

#include "panel/cstorydiabar.h"
